using System;
using System.Runtime.InteropServices;
using System.Text;

namespace ZuDvrNet
{
    /// <summary>What needs no recorder: versions, host names, MD5 digests.</summary>
    public static class Library
    {
        static readonly object DigestLock = new object();  // the library's text is one static buffer

        [DllImport(Native.Library, EntryPoint = "ZU_DVR_NET_GetMD5Code", CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        static extern IntPtr Md5OfBlock(byte[] data, int length);

        /// <summary>The library's version, dotted.</summary>
        public static string SdkVersion => Marshal.PtrToStringAnsi(Native.ZU_DVR_NET_GetSDKVersion());
        /// <summary>The version of the remote-configuration interface, dotted.</summary>
        public static string SrdkVersion => Marshal.PtrToStringAnsi(Native.ZU_DVR_NET_GetSRDKVersion());

        /// <summary>The dotted IPv4 address the library connects to for a host.</summary>
        public static string HostByName(string host)
        {
            var text = new byte[65];
            Results.Check("ZU_DVR_NET_GetHostByName", Native.ZU_DVR_NET_GetHostByName(host, text));
            return Encoding.ASCII.GetString(text, 0, Array.IndexOf(text, (byte)0));
        }

        /// <summary>The MD5 digest (32 lower-case hex digits) of a memory block.</summary>
        public static string Md5(byte[] data)
        {
            if (data.Length == 0)
            {
                using (var md5 = System.Security.Cryptography.MD5.Create())  // a length of 0 names a path to the library
                    return BitConverter.ToString(md5.ComputeHash(data)).Replace("-", "").ToLowerInvariant();
            }
            lock (DigestLock) return Marshal.PtrToStringAnsi(Md5OfBlock(data, data.Length));
        }

        /// <summary>The MD5 digest of a file.</summary>
        public static string Md5File(string path)
        {
            lock (DigestLock)
            {
                IntPtr text = Native.ZU_DVR_NET_GetMD5Code(path, 0);
                if (text == IntPtr.Zero) throw Results.ErrorFor("ZU_DVR_NET_GetMD5Code", unchecked((int)Result.ERR_FILE_OPEN));
                return Marshal.PtrToStringAnsi(text);
            }
        }
    }
}
