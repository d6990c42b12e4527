using System;
using System.Collections.Generic;
using System.Threading;
using System.Threading.Tasks;

namespace ZuDvrNet
{
    /// <summary>An open recorder.  <c>using (var dvr = Device.Open(host, port, user, password)) { ... }</c>
    /// Every family of the library is a method; closing the device ends its streams (download
    /// tasks go on until disposed).  Callbacks run on the library's threads; the delegates given
    /// to the library stay referenced by the device until it is closed.</summary>
    public sealed partial class Device : IDisposable
    {
        /// <summary>Live channels are 0 to ChannelSlots - 1.</summary>
        public const int ChannelSlots = 17;
        readonly DeviceSafeHandle safe;
        readonly List<object> kept = new List<object>();
        readonly object searchLock = new object(), downloadLock = new object();

        /// <summary>The recorder's type, as its identification gave it.</summary>
        public int DeviceType { get; }
        /// <summary>The recorder's sub-type, as its identification gave it.</summary>
        public int SubType { get; }
        /// <summary>The recorder's answer to the login (9, 10 or 11).</summary>
        public int LoginAnswer { get; }

        Device(IntPtr handle, int type, int subType, int answer)
        {
            safe = new DeviceSafeHandle(handle);
            DeviceType = type;
            SubType = subType;
            LoginAnswer = answer;
        }

        /// <summary>Opens a recorder.  Throws <see cref="LoginRefusedException"/> when it refuses the
        /// user (with its answer, 0 included), <see cref="ConnectionFailedException"/> when it cannot be reached.</summary>
        public static Device Open(string host, int port, string user, string password)
        {
            int type = 0, subType = 0, result = 0;
            IntPtr h = Native.ZU_DVR_NET_Open_Device(host, port, user, password, ref type, ref subType, ref result, 0);
            if (h == IntPtr.Zero)
            {
                if (result != 0 && Results.IsDefined(unchecked((uint)result))) throw Results.ErrorFor("ZU_DVR_NET_Open_Device", result);
                throw new LoginRefusedException(result);
            }
            return new Device(h, type, subType, result);
        }

        /// <summary><see cref="Open"/> on the thread pool.</summary>
        public static Task<Device> OpenAsync(string host, int port, string user, string password) =>
            Task.Run(() => Open(host, port, user, password));

        /// <summary>Opens a recorder for the settings only (port 8000 on the served recorders);
        /// nothing travels until the first call.</summary>
        public static Device OpenConfig(string address, int port = 8000, string user = "", string password = "")
        {
            IntPtr h = Native.ZU_SRDK_Open_Device(address, port, user, password, 0);
            if (h == IntPtr.Zero) throw Results.ErrorFor("ZU_SRDK_Open_Device", unchecked((int)Result.ERR_INVALID_ARG));
            return new Device(h, 0, 0, 0);
        }

        /// <summary>The device has been disposed (or its handle released).</summary>
        public bool IsClosed => safe.IsClosed || safe.IsInvalid;

        internal IntPtr Handle
        {
            get
            {
                if (IsClosed) throw new ObjectDisposedException("Device");
                return safe.DangerousGetHandle();
            }
        }

        internal T Keep<T>(T callback)
        {
            lock (kept) kept.Add(callback);
            return callback;
        }

        /// <summary>Closes the device; <see cref="BusyException"/> from inside one of its callbacks.</summary>
        public void Dispose()
        {
            if (IsClosed) return;
            int r = safe.TryClose();
            if (r != 0) Results.Check("ZU_DVR_NET_Close_Device", r);
            safe.Dispose();
            lock (kept) kept.Clear();
        }

        /// <summary>The recorder's answer to a user and password (9, 10 or 11 accept; anything
        /// else, 0 included, refuses); throws only when the check could not be made.</summary>
        public int CheckPassword(string user, string password)
        {
            int answer = Native.ZU_DVR_NET_CheckAdminPwd(Handle, user, password, 0);
            if (answer != 0 && Results.IsDefined(unchecked((uint)answer))) throw Results.ErrorFor("ZU_DVR_NET_CheckAdminPwd", answer);
            return answer;
        }

        /// <summary>Starts the live stream of a channel (0 to 16): every block to
        /// <paramref name="onBlock"/> on the stream's thread, <paramref name="onLost"/> once when the
        /// recorder ends it.  Dispose the stream to stop the channel.</summary>
        public LiveStream Live(int channel, Action<byte[]> onBlock, Action onLost = null, int streamWord1 = 0,
                               int streamWord2 = 0) =>
            new LiveStream(this, channel, onBlock, onLost, streamWord1, streamWord2);

        /// <summary>Opens a talk with the recorder's six parameter words; its audio goes to <paramref name="onAudio"/>.</summary>
        public Talk Talk(Action<byte[]> onAudio, int[] parameters = null) => new Talk(this, onAudio, parameters ?? new int[6]);

        /// <summary>The recording of a channel from <paramref name="start"/> to <paramref name="end"/> (a time of the start's day).</summary>
        public RecordStream RecordData(int channel, DateTime start, DateTime end, Action<byte[]> onBlock) =>
            new RecordStream(this, channel, start, end, onBlock);
    }
}
