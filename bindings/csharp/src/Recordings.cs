using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Threading;
using System.Threading.Tasks;

namespace ZuDvrNet
{
    /// <summary>One recorded file of a search.  <see cref="Words"/> are the record's four words as
    /// they lie on the wire (network byte order read as numbers), which a download names the file
    /// with; the served recorders fill them as kind, channel, start second of the day and size.</summary>
    public sealed class RecordFile
    {
        /// <summary>The file's name, which a download names it with.</summary>
        public string Name { get; }
        /// <summary>The record's four words, in wire order read as numbers.</summary>
        public uint[] Words { get; }
        /// <summary>The day searched.</summary>
        public DateTime Day { get; }
        /// <summary>The record kind (the served recorders' first word).</summary>
        public uint Kind => Words[0];
        /// <summary>The channel (the served recorders' second word).</summary>
        public int Channel => (int)Words[1];
        /// <summary>When the file starts (the day and the served recorders' start second).</summary>
        public DateTime Start => Day.AddSeconds(Words[2]);
        /// <summary>The file's size in bytes (the served recorders' fourth word).</summary>
        public uint Size => Words[3];
        internal RecordFile(string name, uint[] words, DateTime day) { Name = name; Words = words; Day = day; }
    }

    // The state of one download as its blocks arrive; ends at the {-1, -3} block.
    internal sealed class Transfer
    {
        internal readonly CallbackFailures Failures = new CallbackFailures("download");
        internal readonly ManualResetEventSlim Ended = new ManualResetEventSlim();
        internal long Received, Total;
        volatile bool failed;
        internal readonly FileDataCallback Callback;

        internal Transfer(Action<byte[]> onBlock, Action<long, long> progress)
        {
            Callback = (user, pointer) =>
            {
                CallbackFailures.LibraryThread();
                int length = Marshal.ReadInt32(pointer, 0), total = Marshal.ReadInt32(pointer, 4);
                if (length == -1 && total == -3)
                {
                    Ended.Set();
                    return;
                }
                if (length <= 0 || failed) return;
                var data = new byte[length];
                Marshal.Copy(Marshal.ReadIntPtr(pointer, 8), data, 0, length);
                Received += length;
                Total = Math.Max(total, 0);
                if (!Failures.Run(() => onBlock?.Invoke(data)) || !Failures.Run(() => progress?.Invoke(Received, Total))) failed = true;
            };
        }

        internal long Finish(string function)
        {
            Failures.ThrowPending();
            if (Total > 0 && Received < Total)
            {
                throw new ConnectionFailedException(function, (uint)Result.ERR_RECEIVE,
                    function + ": the recorder stopped after " + Received + " of " + Total + " bytes");
            }
            return Received;
        }
    }

    /// <summary>A download task: the file on its own connection and thread, independent of the
    /// device.  Dispose ends it; <see cref="Completion"/> gives the bytes received.</summary>
    public sealed class DownloadTask : IDisposable
    {
        readonly Transfer transfer;
        IntPtr task;

        /// <summary>Ends with the bytes received once the recorder has sent the file and closed.</summary>
        public Task<long> Completion { get; }
        /// <summary>Bytes received so far.</summary>
        public long Received => Interlocked.Read(ref transfer.Received);

        internal DownloadTask(Device device, RecordFile file, Action<byte[]> onBlock, Action<long, long> progress)
        {
            transfer = new Transfer(onBlock, progress);
            uint[] w = file.Words;
            task = Native.ZU_DVR_NET_BeginDownloadTask(device.Handle, file.Name, (int)w[0], (int)w[1], (int)w[2], (int)w[3],
                                                       transfer.Callback, UIntPtr.Zero);
            if (task == IntPtr.Zero) throw Results.ErrorFor("ZU_DVR_NET_BeginDownloadTask", unchecked((int)Result.ERR_INVALID_ARG));
            Completion = Task.Run(() =>
            {
                transfer.Ended.Wait();
                End();
                return transfer.Finish("ZU_DVR_NET_BeginDownloadTask");
            });
        }

        void End()
        {
            IntPtr t = Interlocked.Exchange(ref task, IntPtr.Zero);
            if (t != IntPtr.Zero) Native.ZU_DVR_NET_EndDownloadTask(t);
        }

        /// <summary>Ends the task; no callback follows once it returns.</summary>
        public void Dispose()
        {
            End();
            transfer.Ended.Set();
            GC.KeepAlive(transfer);
        }
    }

    public sealed partial class Device
    {
        /// <summary>The files recorded on <paramref name="day"/> between two times of it, on the channels
        /// of <paramref name="channelMask"/> (bit n channel n; 0 every channel) of the record kinds
        /// <paramref name="kinds"/> (0 every kind).</summary>
        public IList<RecordFile> Search(DateTime day, TimeSpan? from = null, TimeSpan? to = null, uint channelMask = 0, int kinds = 0)
        {
            TimeSpan a = from ?? TimeSpan.Zero, b = to ?? new TimeSpan(23, 59, 59);
            Tm start = new Tm { tm_year = day.Year - 1900, tm_mon = day.Month - 1, tm_mday = day.Day, tm_hour = a.Hours,
                                tm_min = a.Minutes, tm_sec = a.Seconds, tm_isdst = -1 };
            Tm end = start;
            end.tm_hour = b.Hours;
            end.tm_min = b.Minutes;
            end.tm_sec = b.Seconds;
            var found = new RecordFileResult();
            var files = new List<RecordFile>();
            lock (searchLock)
            {
                Results.Check("ZU_DVR_NET_SearchAVFileList",
                              Native.ZU_DVR_NET_SearchAVFileList(Handle, unchecked((int)channelMask), ref start, ref end,
                                                                 IntPtr.Zero, 0, kinds, ref found));
                for (int i = 0; i < found.count; ++i)
                {
                    IntPtr record = found.records + i * 148;
                    var words = new uint[4];
                    for (int w = 0; w < 4; ++w)
                    {
                        words[w] = (uint)Marshal.ReadByte(record, 4 + 4 * w) << 24 | (uint)Marshal.ReadByte(record, 5 + 4 * w) << 16 |
                                   (uint)Marshal.ReadByte(record, 6 + 4 * w) << 8 | Marshal.ReadByte(record, 7 + 4 * w);
                    }
                    files.Add(new RecordFile(Marshal.PtrToStringAnsi(record + 20), words, day.Date));
                }
            }
            return files;
        }

        /// <summary><see cref="Search"/> on the thread pool.</summary>
        public Task<IList<RecordFile>> SearchAsync(DateTime day, TimeSpan? from = null, TimeSpan? to = null, uint channelMask = 0) =>
            Task.Run(() => Search(day, from, to, channelMask));

        /// <summary>Downloads a file on the device's download connection into <paramref name="destination"/>,
        /// calling <paramref name="progress"/>(received, total) after each block; the bytes received.
        /// <see cref="ConnectionFailedException"/> when the recorder stops short of the size it announced.</summary>
        public long Download(RecordFile file, Stream destination, Action<long, long> progress = null, TimeSpan? timeout = null)
        {
            lock (downloadLock)
            {
                var transfer = Keep(new Transfer(b => destination.Write(b, 0, b.Length), progress));
                Results.Check("ZU_DVR_NET_SetFileDataCallBackVMS", Native.ZU_DVR_NET_SetFileDataCallBackVMS(Handle, UIntPtr.Zero, transfer.Callback));
                uint[] w = file.Words;
                int r = Native.ZU_DVR_NET_VodDownloadClipVMS(Handle, file.Name, (int)w[0], (int)w[1], (int)w[2], (int)w[3]);
                if (r != 0)
                {
                    Native.ZU_DVR_NET_SetFileDataCallBackVMS(Handle, UIntPtr.Zero, null);
                    throw Results.ErrorFor("ZU_DVR_NET_VodDownloadClipVMS", r);
                }
                bool ended = transfer.Ended.Wait(timeout ?? TimeSpan.FromMinutes(10));
                if (!ended) Native.ZU_DVR_NET_StopDownLoadVideoFile(Handle);
                Native.ZU_DVR_NET_SetFileDataCallBackVMS(Handle, UIntPtr.Zero, null);
                if (!ended) throw new RecorderTimeoutException("ZU_DVR_NET_VodDownloadClipVMS", (uint)Result.ERR_RECEIVE, "the download did not end in time");
                return transfer.Finish("ZU_DVR_NET_VodDownloadClipVMS");
            }
        }

        /// <summary><see cref="Download"/> on the thread pool; the bytes received.</summary>
        public Task<long> DownloadAsync(RecordFile file, Stream destination, Action<long, long> progress = null) =>
            Task.Run(() => Download(file, destination, progress));

        /// <summary>Starts a download task (its own connection and thread).</summary>
        public DownloadTask BeginDownload(RecordFile file, Action<byte[]> onBlock, Action<long, long> progress = null) =>
            new DownloadTask(this, file, onBlock, progress);
    }
}
