// Drives the library through the generated declarations against zudvr-sim:
//   mono Smoke.exe HOST PORT CONFIG_PORT PASSWORD
using System;
using System.Runtime.InteropServices;
using System.Threading;
using ZuDvrNet;

static class Smoke
{
    static long bytes;
    static readonly ManualResetEvent enough = new ManualResetEvent(false);
    // Held in a field: the library calls it from its own thread.
    static readonly RealDataCallback onData = (device, channel, kind, data, length, context) =>
    {
        if (length > 0 && Interlocked.Add(ref bytes, length) >= 100000) enough.Set();
    };

    static int Fail(string what)
    {
        Console.Error.WriteLine("FAIL: " + what);
        return 1;
    }

    static int Main(string[] args)
    {
        string host = args[0], password = args[3];
        int port = int.Parse(args[1]), configPort = int.Parse(args[2]);
        string version = Marshal.PtrToStringAnsi(Native.ZU_DVR_NET_GetSDKVersion());
        if (string.IsNullOrEmpty(version)) return Fail("version");

        byte[] resolved = new byte[65];
        if (Native.ZU_DVR_NET_GetHostByName("127.0.0.1", resolved) != 0) return Fail("GetHostByName");

        int type = 0, subType = 0, result = 0;
        IntPtr dvr = Native.ZU_DVR_NET_Open_Device(host, port, "admin", password, ref type, ref subType, ref result, 0);
        if (dvr == IntPtr.Zero) return Fail("open: 0x" + result.ToString("X8"));
        if (Native.ZU_DVR_NET_SetRealDataCallBack(dvr, 1, UIntPtr.Zero, onData) != 0) return Fail("callback");
        if (Native.ZU_DVR_NET_StartRealAV(dvr, 0, 1, 0, 0, 0, 0, null, null) != 0) return Fail("start");
        if (!enough.WaitOne(20000)) return Fail("no stream");
        if (Native.ZU_DVR_NET_StopRealAV(dvr, 1) != 0) return Fail("stop");
        if (Native.ZU_DVR_NET_Close_Device(dvr) != 0) return Fail("close");

        IntPtr cfg = Native.ZU_SRDK_Open_Device(host, configPort, "", "", 0);
        if (cfg == IntPtr.Zero) return Fail("config open");
        byte[] gui = new byte[40];
        for (int i = 0; i < gui.Length; ++i) gui[i] = (byte)(i + 1);
        if (Native.ZU_SRDK_GUI_SetAttr(cfg, gui) != 0) return Fail("GUI set");
        byte[] back = new byte[40];
        if (Native.ZU_SRDK_GUI_GetAttr(cfg, back) != 0) return Fail("GUI get");
        for (int i = 0; i < gui.Length; ++i)
            if (back[i] != gui[i]) return Fail("GUI round trip");
        ushort web = 0;
        if (Native.ZU_SRDK_NET_GetWebServerPort(cfg, ref web) != 0) return Fail("port get");
        Native.ZU_SRDK_Close_Device(cfg);
        Console.WriteLine("ZuDvrNet " + version + ": " + bytes + " stream bytes, configuration round trip");
        return 0;
    }
}
