using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace ZuDvrNet
{
    /// <summary>The recorder's whole configuration block and the number it sent as text with it.</summary>
    public sealed class ConfigurationBlock
    {
        /// <summary>The block's bytes.</summary>
        public byte[] Data { get; }
        /// <summary>The number the recorder sent as text with the block.</summary>
        public int TextNumber { get; }
        internal ConfigurationBlock(byte[] data, int textNumber) { Data = data; TextNumber = textNumber; }
    }

    public sealed partial class Device
    {
        /// <summary>Sends a pan, tilt or zoom action (two words, as the recorder defines them).</summary>
        public void Ptz(int channel, int action, int value = 0) =>
            Results.Check("ZU_DVR_NET_PZTAction", Native.ZU_DVR_NET_PZTAction(Handle, new[] { action, value }, channel, 0));

        /// <summary>Reads the recorder's whole configuration block.</summary>
        public ConfigurationBlock ReadConfigurationBlock()
        {
            var block = new ConfigBlock();
            Results.Check("ZU_DVR_NET_GetAllConfigParaEx", Native.ZU_DVR_NET_GetAllConfigParaEx(Handle, ref block));
            var data = new byte[Math.Max(block.size, 0)];
            if (data.Length > 0) Marshal.Copy(block.data, data, 0, data.Length);
            return new ConfigurationBlock(data, block.textNumber);
        }

        /// <summary>Writes the recorder's whole configuration block.</summary>
        public void WriteConfigurationBlock(byte[] data)
        {
            GCHandle pin = GCHandle.Alloc(data, GCHandleType.Pinned);
            try
            {
                var block = new ConfigBlock { size = data.Length, data = pin.AddrOfPinnedObject() };
                Results.Check("ZU_DVR_NET_SetAllConfigParaEx", Native.ZU_DVR_NET_SetAllConfigParaEx(Handle, ref block));
            }
            finally
            {
                pin.Free();
            }
        }

        /// <summary>Orders the recorder to shut down (<paramref name="mode"/> as the recorder defines it).</summary>
        public void Shutdown(int mode = 0) => Results.Check("ZU_DVR_NET_ShutDownMachine", Native.ZU_DVR_NET_ShutDownMachine(Handle, mode));

        static byte[] Block(byte[] given, int size, string function)
        {
            given = given ?? new byte[0];
            if (given.Length > size) throw new ArgumentException(function + " takes a block of " + size + " bytes");
            var block = new byte[size];
            Array.Copy(given, block, given.Length);
            return block;
        }

        byte[] Exchange(string function, Func<IntPtr, byte[], int> call, byte[] given, int size)
        {
            byte[] block = Block(given, size, function);
            Results.Check(function, call(Handle, block));
            return block;
        }

        /// <summary>A channel's 32-byte colour block; <paramref name="request"/> names the channel.</summary>
        public byte[] ChannelColour(byte[] request) => Exchange("ZU_DVR_NET_GetChannelColor", Native.ZU_DVR_NET_GetChannelColor, request, 32);
        /// <summary>Writes a channel's colour settings (the recorder's 32-byte block, which names the channel).</summary>
        public void SetChannelColour(byte[] block) => Exchange("ZU_DVR_NET_SetChannelColor", Native.ZU_DVR_NET_SetChannelColor, block, 32);
        /// <summary>The access rights (480 bytes read; 96 written).</summary>
        public byte[] AccessRights(byte[] request = null) => Exchange("ZU_DVR_NET_GetAccessRight", Native.ZU_DVR_NET_GetAccessRight, request, 480);
        /// <summary>Writes the access rights (a 96-byte block).</summary>
        public void SetAccessRights(byte[] block) => Exchange("ZU_DVR_NET_SetAccessRight", Native.ZU_DVR_NET_SetAccessRight, block, 96);

        /// <summary>The recorder's date and time (its 16-byte block read as the platform's date-time record).</summary>
        public DateTime GetTime() => Times.FromBlock(Exchange("ZU_DVR_NET_GetDeviceDataTime", Native.ZU_DVR_NET_GetDeviceDataTime, null, 16));
        /// <summary>Sets the recorder's date and time (its wall clock).</summary>
        public void SetTime(DateTime when) => Exchange("ZU_DVR_NET_SetDeviceDataTime", Native.ZU_DVR_NET_SetDeviceDataTime, Times.ToBlock(when), 16);

        /// <summary>A picture of the channel, as the recorder encodes it.</summary>
        public byte[] Snapshot(int channel)
        {
            var buffer = new byte[204792];
            int length = 0;
            Results.Check("ZU_DVR_NET_Snapshot", Native.ZU_DVR_NET_Snapshot(Handle, channel, buffer, ref length));
            Array.Resize(ref buffer, length);
            return buffer;
        }

        /// <summary>The days of a month with recordings (bit n - 1 of the recorder's word: day n).</summary>
        public ISet<DateTime> VideoCalendar(int year, int month)
        {
            if (year < 2000 || year > 2099 || month < 1 || month > 12) throw new ArgumentOutOfRangeException(nameof(month));
            var word = new int[1];
            var date = new DvrDate { year = (byte)(year - 2000), month = (byte)month, day = 1 };
            Results.Check("ZU_DVR_NET_GetVideoFileCalendar", Native.ZU_DVR_NET_GetVideoFileCalendar(Handle, date, 0, word));
            var days = new SortedSet<DateTime>();
            for (int d = 1; d <= DateTime.DaysInMonth(year, month); ++d)
            {
                if ((unchecked((uint)word[0]) >> (d - 1) & 1) != 0) days.Add(new DateTime(year, month, d));
            }
            return days;
        }

        /// <summary>The log calendar: no served recorder has one (<see cref="OperationNotSupportedException"/>).</summary>
        public void LogCalendar(int year, int month, string text = "log")
        {
            var date = new DvrDate { year = (byte)(year - 2000), month = (byte)month, day = 1 };
            Results.Check("ZU_DVR_NET_GetLogCalendar", Native.ZU_DVR_NET_GetLogCalendar(Handle, date, text));
        }

        /// <summary>Starts formatting the disk on the device's format worker (Busy while one runs).</summary>
        public void FormatDisk(int argument = 0, int second = 0) =>
            Results.Check("ZU_DVR_NET_FormatHdd", Native.ZU_DVR_NET_FormatHdd(Handle, new[] { argument, second }));
    }
}
