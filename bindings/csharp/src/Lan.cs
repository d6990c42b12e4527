using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;

namespace ZuDvrNet
{
    /// <summary>A datagram of a recorder from a LAN listener: the sender, its first two words
    /// (kind, the mark 0x03404324) and the bytes after the address field.</summary>
    public sealed class LanMessage
    {
        /// <summary>The sender's IPv4 address.</summary>
        public string Address { get; }
        /// <summary>The sender's UDP port.</summary>
        public int Port { get; }
        /// <summary>The datagram's first 32-bit word (little-endian).</summary>
        public uint Kind { get; }
        /// <summary>Its second word: the mark 0x03404324.</summary>
        public uint Mark { get; }
        /// <summary>The bytes after the sender's address field (from byte 24), trailing zeros left off.</summary>
        public byte[] Body { get; }
        /// <summary>The datagram as delivered, trailing zeros left off.</summary>
        public byte[] Data { get; }

        internal LanMessage(UIntPtr wParam, IntPtr lParam)
        {
            var buffer = new byte[1024];
            Marshal.Copy((IntPtr)(long)wParam.ToUInt64(), buffer, 0, buffer.Length);
            int length = buffer.Length;
            while (length > 0 && buffer[length - 1] == 0) --length;
            Data = new byte[length];
            Array.Copy(buffer, Data, length);
            int text = 0;
            while (text < 16 && buffer[8 + text] != 0) ++text;
            Address = Encoding.ASCII.GetString(buffer, 8, text);
            Port = Marshal.ReadByte(lParam, 2) << 8 | Marshal.ReadByte(lParam, 3);
            Kind = BitConverter.ToUInt32(buffer, 0);
            Mark = BitConverter.ToUInt32(buffer, 4);
            Body = new byte[Math.Max(length - 24, 0)];
            if (Body.Length > 0) Array.Copy(buffer, 24, Body, 0, Body.Length);
        }
    }

    /// <summary>The LAN listeners: discovery and alarms.</summary>
    public static class Lan
    {
        const uint DiscoveryMessage = 0x8000 + 0x4C, AlarmMessage = 0x8000 + 0x4D;
        static readonly object Gate = new object();
        static Action<LanMessage> onAnswer, onAlarm;
        static MessageWindow answers, alarms;

        static MessageWindow Window(ref MessageWindow window, uint message, Func<Action<LanMessage>> target)
        {
            if (window == null)
            {
                window = new MessageWindow((m, w, l) =>
                {
                    if (m != message || w == UIntPtr.Zero || l == IntPtr.Zero) return;
                    var item = new LanMessage(w, l);
                    target()?.Invoke(item);
                }).KeepForever();
            }
            return window;
        }

        /// <summary>Sends one search probe and returns the recorders that answered within
        /// <paramref name="wait"/>: one message per address (its first answer).</summary>
        public static IList<LanMessage> Discover(TimeSpan wait)
        {
            var found = new List<LanMessage>();
            lock (Gate)
            {
                onAnswer = m =>
                {
                    lock (found)
                    {
                        if (!found.Exists(f => f.Address == m.Address)) found.Add(m);
                    }
                };
                Results.Check("ZU_DVR_NET_SearchServer",
                              Native.ZU_DVR_NET_SearchServer(Window(ref answers, DiscoveryMessage, () => onAnswer).Handle, DiscoveryMessage));
            }
            Thread.Sleep(wait);  // answers come for as long as the caller listens
            lock (Gate) onAnswer = null;
            lock (found) return new List<LanMessage>(found);
        }

        /// <summary>On Windows: sends the probe; the answers go to <paramref name="window"/> as <paramref name="message"/>.</summary>
        public static void Discover(IntPtr window, uint message) =>
            Results.Check("ZU_DVR_NET_SearchServer", Native.ZU_DVR_NET_SearchServer(window, message));

        internal static void Listen(Action<LanMessage> handler)
        {
            lock (Gate)
            {
                onAlarm = handler;
                Results.Check("ZU_DVR_NET_SetAlarmMsg",
                              Native.ZU_DVR_NET_SetAlarmMsg(Window(ref alarms, AlarmMessage, () => onAlarm).Handle, AlarmMessage));
            }
        }

        internal static void StopListening()
        {
            lock (Gate)
            {
                onAlarm = null;
                Native.ZU_DVR_NET_SetAlarmMsg(IntPtr.Zero, 0);
            }
        }
    }

    /// <summary>Receives the recorders' alarms (UDP port 26880) as the <see cref="Alarm"/> event,
    /// raised on the library's listener thread, until disposed.  One listener delivers at a time.</summary>
    public sealed class AlarmListener : IDisposable
    {
        readonly CallbackFailures failures = new CallbackFailures("alarm listener");
        bool disposed;

        /// <summary>Raised for every alarm, on the library's listener thread.</summary>
        public event EventHandler<LanMessage> Alarm;

        /// <summary>Starts delivering alarms to <see cref="Alarm"/>.</summary>
        public AlarmListener() { Lan.Listen(m => failures.Run(() => Alarm?.Invoke(this, m))); }

        /// <summary>Throws what a handler of the event threw, if any.</summary>
        public void ThrowPending() => failures.ThrowPending();

        /// <summary>Stops the delivery (the library's listener goes on, dropping what it hears).</summary>
        public void Dispose()
        {
            if (disposed) return;
            disposed = true;
            Lan.StopListening();
        }
    }
}
