// The C# binding against a zudvr-sim that run.sh starts (ZUDVR_HOST, ZUDVR_PORT,
// ZUDVR_CONFIG_PORT, ZUDVR_SIM_PASSWORD): every family, its errors and its callbacks.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Net;
using System.Net.Sockets;
using System.Threading;
using NUnit.Framework;
using ZuDvrNet;

[TestFixture]
public class RecorderTests
{
    static readonly string Host = Environment.GetEnvironmentVariable("ZUDVR_HOST");
    static readonly int Port = int.Parse(Environment.GetEnvironmentVariable("ZUDVR_PORT"));
    static readonly int ConfigPort = int.Parse(Environment.GetEnvironmentVariable("ZUDVR_CONFIG_PORT"));
    static readonly string Password = Environment.GetEnvironmentVariable("ZUDVR_SIM_PASSWORD");
    static readonly DateTime Day = new DateTime(2026, 12, 24);
    static readonly TimeSpan Bound = TimeSpan.FromSeconds(20);

    static Device Open(string user = "admin") => Device.Open(Host, Port, user, Password);

    [Test]
    public void OpenGivesTheAnswerAndRefusalsCarryIt()
    {
        using (Device dvr = Open("guest"))
        {
            Assert.AreEqual(10, dvr.LoginAnswer);
            Assert.AreEqual(9, dvr.CheckPassword("admin", Password));
        }
        var refused = Assert.Throws<LoginRefusedException>(() => Open("nobody"));
        Assert.AreEqual(0, refused.Answer);
        StringAssert.DoesNotContain("ZU_OK", refused.Message);
        Assert.Throws<LoginRefusedException>(() => Device.Open(Host, Port, "admin", "wrong"));
        var unreachable = Assert.Throws<ConnectionFailedException>(() => Device.Open(Host, 1, "admin", Password));
        Assert.AreEqual("ERR_CONNECT_PROBE", unreachable.ResultName);
        Assert.AreEqual(Result.ERR_CONNECT_PROBE, unreachable.Result);
    }

    [Test]
    public void AnAnswerCutShortIsAConnectionFailure()
    {
        var server = new TcpListener(IPAddress.Parse("127.0.0.77"), 0);
        server.Start();
        var serving = new Thread(() =>
        {
            using (TcpClient c = server.AcceptTcpClient())
            {
                var s = c.GetStream();
                s.Read(new byte[4096], 0, 4096);
                s.Write(new byte[] { 0x10, 0 }, 0, 2);
            }
        });
        serving.Start();
        int port = ((IPEndPoint)server.LocalEndpoint).Port;
        var cut = Assert.Throws<ConnectionFailedException>(() => Device.Open("127.0.0.77", port, "admin", Password));
        Assert.AreEqual("ERR_RECEIVE", cut.ResultName);
        serving.Join();
        server.Stop();
    }

    [Test]
    public void LiveStreamsDeliverStopAndReportLoss()
    {
        using (Device dvr = Open())
        {
            long bytes = 0;
            var enough = new ManualResetEventSlim();
            using (dvr.Live(3, b => { if (Interlocked.Add(ref bytes, b.Length) >= 100000) enough.Set(); }))
            {
                GC.Collect();  // the delegate is held by the device
                GC.WaitForPendingFinalizers();
                Assert.IsTrue(enough.Wait(Bound));
            }
            var lost = new ManualResetEventSlim();
            using (LiveStream cut = dvr.Live(5, b => { }, lost.Set))
            {
                Assert.IsTrue(lost.Wait(Bound));
                Assert.IsTrue(cut.Lost);
            }
            var refused = Assert.Throws<RecorderErrorException>(() => dvr.Live(6, b => { }));
            Assert.AreEqual(0x1234u, refused.Code);
            Assert.Throws<InvalidArgumentException>(() => dvr.Live(99, b => { }));
            using (dvr.Live(1, null))
                Assert.Throws<BusyException>(() => dvr.Live(1, null));
        }
    }

    [Test]
    public void ACallbacksExceptionIsThrownByTheNextCall()
    {
        using (Device dvr = Open())
        {
            int calls = 0;
            var twice = new ManualResetEventSlim();
            using (LiveStream live = dvr.Live(4, b =>
            {
                if (Interlocked.Increment(ref calls) == 2) twice.Set();
                throw new InvalidOperationException("bad block");
            }))
            {
                Assert.IsTrue(twice.Wait(Bound));
                var thrown = Assert.Throws<CallbackException>(() => live.Sound(true));
                Assert.IsInstanceOf<InvalidOperationException>(thrown.InnerException);
            }
        }
    }

    [Test]
    public void SearchDownloadTasksAndRecordData()
    {
        using (Device dvr = Open())
        {
            IList<RecordFile> files = dvr.Search(Day, channelMask: 1u << 3);
            Assert.AreEqual(6, files.Count);
            Assert.AreEqual("ch03_20261224_030000.264", files[0].Name);
            Assert.AreEqual(new DateTime(2026, 12, 24, 3, 0, 0), files[0].Start);
            Assert.AreEqual(3, files[0].Channel);

            var sink = new MemoryStream();
            long last = 0;
            long size = dvr.DownloadAsync(files[0], sink, (got, total) => last = got).Result;
            Assert.AreEqual(files[0].Size, size);
            Assert.AreEqual(size, sink.Length);
            Assert.AreEqual(size, last);

            long taskBytes = 0;
            using (DownloadTask task = dvr.BeginDownload(files[1], b => Interlocked.Add(ref taskBytes, b.Length)))
            {
                Assert.IsTrue(task.Completion.Wait(TimeSpan.FromSeconds(30)));
                Assert.AreEqual(files[1].Size, task.Completion.Result);
                Assert.AreEqual(task.Completion.Result, Interlocked.Read(ref taskBytes));
            }

            long recorded = 0;
            var start = new DateTime(2026, 12, 24, 12, 0, 0);  // channel 4 records from 12:00
            using (RecordStream replay = dvr.RecordData(4, start, start.AddSeconds(30), b => Interlocked.Add(ref recorded, b.Length)))
            {
                Assert.IsTrue(replay.Completion.Wait(TimeSpan.FromSeconds(30)));
                Assert.AreEqual(0, replay.Completion.Result);
            }
            Assert.AreEqual(898, recorded);
        }
    }

    [Test]
    public void DeviceCommands()
    {
        using (Device dvr = Open())
        {
            var when = new DateTime(2026, 12, 25, 17, 30, 5, 250);
            dvr.SetTime(when);
            Assert.AreEqual(when, dvr.GetTime());
            byte[] colour = Enumerable.Range(0, 32).Select(i => (byte)i).ToArray();
            dvr.SetChannelColour(colour);
            CollectionAssert.AreEqual(colour, dvr.ChannelColour(colour));
            Assert.AreEqual(480, dvr.AccessRights().Length);
            byte[] block = Enumerable.Repeat((byte)0x5a, 5000).ToArray();
            dvr.WriteConfigurationBlock(block);
            CollectionAssert.AreEqual(block, dvr.ReadConfigurationBlock().Data);
            Assert.IsNotEmpty(dvr.Snapshot(2));
            Assert.IsTrue(dvr.VideoCalendar(2026, 11).All(d => d.Month == 11));
            Assert.Throws<OperationNotSupportedException>(() => dvr.LogCalendar(2026, 11));
            dvr.Ptz(33, 5, 1);
            dvr.FormatDisk();
            dvr.Shutdown();

            long heard = 0;
            var got = new ManualResetEventSlim();
            using (Talk talk = dvr.Talk(a => { Interlocked.Add(ref heard, a.Length); got.Set(); }))
            {
                talk.Send(Enumerable.Repeat((byte)0x55, 3000).ToArray());
                Assert.IsTrue(got.Wait(Bound));
                Assert.Throws<BusyException>(() => dvr.Talk(null));
            }
            Assert.Greater(heard, 0);
        }
    }

    [Test]
    public void FirmwareUpgradeReportsProgress()
    {
        string path = Path.GetTempFileName();
        File.WriteAllBytes(path, Enumerable.Repeat((byte)0x42, 25000).ToArray());
        using (Device dvr = Open())
        {
            long sent = 0;
            var upgrade = dvr.UpgradeAsync(path, (s, size) => sent = s);
            Assert.Throws<BusyException>(() => dvr.UpgradeAsync(path));
            Assert.IsTrue(upgrade.Wait(TimeSpan.FromSeconds(60)));
            Assert.AreEqual(25000, upgrade.Result);
            Assert.Greater(sent, 0);
        }
        File.Delete(path);
    }

    [Test]
    public void SettingsByNameFromTheCatalogue()
    {
        Assert.AreEqual(87, Setting.All.Count);
        Assert.AreEqual(3376, Setting.Find("NET_GetEmailAttr").Size);
        Assert.Throws<KeyNotFoundException>(() => Setting.Find("NET_GetNothing"));
        using (Device cfg = Device.OpenConfig(Host, ConfigPort))
        {
            byte[] gui = Enumerable.Repeat((byte)1, 40).ToArray();
            cfg.SetRecord("GUI_SetAttr", gui);
            CollectionAssert.AreEqual(gui, cfg.GetRecord("ZU_SRDK_GUI_GetAttr"));
            var entries = new List<byte[]> { Enumerable.Repeat((byte)1, 56).ToArray(), Enumerable.Repeat((byte)2, 56).ToArray() };
            cfg.SetArray("MEDIA_SetAudioAttr", entries, 2);
            IList<byte[]> back = cfg.GetArray("MEDIA_GetAudioAttr", 2, 2);
            Assert.AreEqual(2, back.Count);
            CollectionAssert.AreEqual(entries[1], back[1]);
            cfg.SetPort("NET_SetWebServerPort", 8080);
            Assert.AreEqual(8080, cfg.GetPort("NET_GetWebServerPort"));
            Assert.LessOrEqual(cfg.GetArray("MEDIA_GetVideoAttr", 1).Count, 16);
            int id = cfg.Add("SYS_USERMNG_AddUser", null);
            cfg.Delete("SYS_USERMNG_DelUser", id);
            cfg.Call("DEV_SaveFlash");
            Assert.Throws<ArgumentException>(() => cfg.GetRecord("GUI_SetAttr"));
        }
        using (Device unreachable = Device.OpenConfig(Host, 1))
            Assert.Throws<ConnectionFailedException>(() => unreachable.GetRecord("GUI_GetAttr"));
    }

    [Test]
    public void ResultsDigestsAndNames()
    {
        Assert.AreEqual("ERR_BUSY", Results.Name((uint)Result.ERR_BUSY));
        Assert.AreEqual("0x00001234", Results.Name(0x1234));
        Assert.IsInstanceOf<RecorderErrorException>(Results.ErrorFor("x", 0x1234));
        Assert.IsInstanceOf<RecorderTimeoutException>(Results.ErrorFor("x", unchecked((int)Result.ERR_VSCP_RECV_TIMEOUT)));
        Assert.Throws<ArgumentException>(() => Results.ErrorFor("x", 0));
        Assert.AreEqual("900150983cd24fb0d6963f7d28e17f72", Library.Md5(new byte[] { 0x61, 0x62, 0x63 }));
        Assert.AreEqual("d41d8cd98f00b204e9800998ecf8427e", Library.Md5(new byte[0]));
        Assert.AreEqual("127.0.0.1", Library.HostByName("127.0.0.1"));
        Assert.Throws<ConnectionFailedException>(() => Library.HostByName("a..b"));
        StringAssert.IsMatch(@"^\d+\.\d+\.\d+\.\d+$", Library.SdkVersion);
    }

    [Test]
    public void AlarmsArriveAsEvents()
    {
        var got = new ManualResetEventSlim();
        LanMessage alarm = null;
        using (var listener = new AlarmListener())
        {
            listener.Alarm += (s, m) => { alarm = m; got.Set(); };
            var datagram = new byte[100];
            BitConverter.GetBytes(3u).CopyTo(datagram, 0);
            BitConverter.GetBytes(0x03404324u).CopyTo(datagram, 4);
            datagram[24] = 0x77;
            using (var sender = new UdpClient(new IPEndPoint(IPAddress.Parse("127.0.0.62"), 0)))
                sender.Send(datagram, datagram.Length, new IPEndPoint(IPAddress.Loopback, 26880));
            Assert.IsTrue(got.Wait(Bound));
        }
        Assert.AreEqual("127.0.0.62", alarm.Address);
        Assert.AreEqual(3u, alarm.Kind);
        Assert.AreEqual(0x77, alarm.Body[0]);
    }
}
