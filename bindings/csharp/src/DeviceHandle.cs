using System;
using System.Runtime.InteropServices;

namespace ZuDvrNet
{
    /// <summary>A device of the library (ZU_DVR_NET_Open_Device or ZU_SRDK_Open_Device),
    /// closed with ZU_DVR_NET_Close_Device when released.</summary>
    public sealed class DeviceSafeHandle : SafeHandle
    {
        /// <summary>An invalid handle, for the marshaller.</summary>
        public DeviceSafeHandle() : base(IntPtr.Zero, true) { }
        internal DeviceSafeHandle(IntPtr device) : base(IntPtr.Zero, true) { SetHandle(device); }

        /// <summary>A null device is invalid.</summary>
        public override bool IsInvalid => handle == IntPtr.Zero;

        /// <summary>Closes the device.</summary>
        protected override bool ReleaseHandle() => Native.ZU_DVR_NET_Close_Device(handle) == 0;

        // A close refused from inside one of the device's callbacks leaves it open.
        internal int TryClose()
        {
            int r = Native.ZU_DVR_NET_Close_Device(handle);
            if (r == 0) SetHandleAsInvalid();
            return r;
        }
    }
}
