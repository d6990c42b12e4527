using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace ZuDvrNet
{
    /// <summary>Where there are no windows (Linux), the library's ZuWindow record: a procedure the
    /// library calls on its delivery thread with each message.  On Windows the library posts to a
    /// real HWND instead: give the overloads that take a window handle your own window.</summary>
    internal sealed class MessageWindow
    {
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        delegate IntPtr WindowProc(IntPtr window, uint message, UIntPtr wParam, IntPtr lParam);

        // Windows the library may still use (the LAN listeners keep theirs until replaced).
        static readonly List<MessageWindow> Forever = new List<MessageWindow>();
        readonly WindowProc proc;
        internal IntPtr Handle { get; }

        internal MessageWindow(Action<uint, UIntPtr, IntPtr> handler)
        {
            if (Environment.OSVersion.Platform == PlatformID.Win32NT)
                throw new PlatformNotSupportedException("on Windows the library posts to a real window: pass its handle");
            proc = (w, m, wp, lp) =>
            {
                CallbackFailures.LibraryThread();
                try
                {
                    handler(m, wp, lp);
                }
                catch (Exception)
                {
                    // handlers record their own failures; nothing unwinds into the library
                }
                return IntPtr.Zero;
            };
            Handle = Marshal.AllocHGlobal(2 * IntPtr.Size);  // { proc, user }, freed never: see Forever
            Marshal.WriteIntPtr(Handle, 0, Marshal.GetFunctionPointerForDelegate(proc));
            Marshal.WriteIntPtr(Handle, IntPtr.Size, IntPtr.Zero);
        }

        internal MessageWindow KeepForever()
        {
            lock (Forever) Forever.Add(this);
            return this;
        }
    }
}
