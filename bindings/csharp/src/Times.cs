using System;

namespace ZuDvrNet
{
    /// <summary>The recorder's times: its wall clock, as a DateTime of kind Unspecified.</summary>
    internal static class Times
    {
        internal static ZuSystemTime ToSystemTime(DateTime t) => new ZuSystemTime
        {
            wYear = (ushort)t.Year, wMonth = (ushort)t.Month, wDayOfWeek = (ushort)t.DayOfWeek, wDay = (ushort)t.Day,
            wHour = (ushort)t.Hour, wMinute = (ushort)t.Minute, wSecond = (ushort)t.Second,
            wMilliseconds = (ushort)t.Millisecond,
        };

        // The platform's 16-byte date-time record, little-endian words.
        internal static byte[] ToBlock(DateTime t)
        {
            ZuSystemTime s = ToSystemTime(t);
            ushort[] words = { s.wYear, s.wMonth, s.wDayOfWeek, s.wDay, s.wHour, s.wMinute, s.wSecond, s.wMilliseconds };
            var block = new byte[16];
            for (int i = 0; i < 8; ++i)
            {
                block[2 * i] = (byte)words[i];
                block[2 * i + 1] = (byte)(words[i] >> 8);
            }
            return block;
        }

        internal static DateTime FromBlock(byte[] b)
        {
            Func<int, int> word = i => b[2 * i] | b[2 * i + 1] << 8;
            return new DateTime(word(0), word(1), word(3), word(4), word(5), word(6), word(7), DateTimeKind.Unspecified);
        }
    }
}
