using System;
using System.Runtime.InteropServices;
using System.Threading.Tasks;

namespace ZuDvrNet
{
    /// <summary>A channel's live stream (<see cref="Device.Live"/>); Dispose stops the channel,
    /// and no callback of the stream runs once it returns.</summary>
    public sealed class LiveStream : IDisposable
    {
        const int StreamLost = -3;
        readonly Device device;
        readonly CallbackFailures failures;
        volatile bool lost, disposed;

        /// <summary>The channel.</summary>
        public int Channel { get; }
        /// <summary>The recorder ended the stream (closed, or silent for about 5 s).</summary>
        public bool Lost => lost;

        internal LiveStream(Device device, int channel, Action<byte[]> onBlock, Action onLost, int word1, int word2)
        {
            this.device = device;
            Channel = channel;
            failures = new CallbackFailures("live stream of channel " + channel);
            RealDataCallback callback = device.Keep<RealDataCallback>((d, ch, kind, data, length, context) =>
            {
                CallbackFailures.LibraryThread();
                if (length == StreamLost)
                {
                    lost = true;
                    failures.Run(onLost);
                }
                else if (length > 0 && onBlock != null)
                {
                    var block = new byte[length];
                    Marshal.Copy(data, block, 0, length);
                    failures.Run(() => onBlock(block));
                }
            });
            Results.Check("ZU_DVR_NET_SetRealDataCallBack",
                          Native.ZU_DVR_NET_SetRealDataCallBack(device.Handle, channel, UIntPtr.Zero, callback));
            int r = Native.ZU_DVR_NET_StartRealAV(device.Handle, 0, channel, 0, 0, word1, word2, null, null);
            if (r != 0)
            {
                Native.ZU_DVR_NET_SetRealDataCallBack(device.Handle, channel, UIntPtr.Zero, null);
                throw Results.ErrorFor("ZU_DVR_NET_StartRealAV", r);
            }
        }

        /// <summary>Switches the recorder's sound of the channel on or off.</summary>
        public void Sound(bool on)
        {
            failures.ThrowPending();
            Results.Check(on ? "ZU_DVR_NET_OpenStreamSound" : "ZU_DVR_NET_CloseStreamSound",
                          on ? Native.ZU_DVR_NET_OpenStreamSound(device.Handle, Channel)
                             : Native.ZU_DVR_NET_CloseStreamSound(device.Handle, Channel));
        }

        /// <summary>The channel's volume, 0 to 65535 (the served recorders have none).</summary>
        public void SetVolume(int volume)
        {
            failures.ThrowPending();
            Results.Check("ZU_DVR_NET_SetStreamVolume", Native.ZU_DVR_NET_SetStreamVolume(device.Handle, Channel, volume));
        }

        /// <summary>Throws what a callback of the stream threw, if any.</summary>
        public void ThrowPending() => failures.ThrowPending();

        /// <summary>Stops it; no callback runs once it returns.</summary>
        public void Dispose()
        {
            if (disposed) return;
            disposed = true;
            if (device.IsClosed) return;  // the close ended the stream
            Native.ZU_DVR_NET_StopRealAV(device.Handle, Channel);
            Native.ZU_DVR_NET_SetRealDataCallBack(device.Handle, Channel, UIntPtr.Zero, null);
        }
    }

    /// <summary>A channel's recording between two times (<see cref="Device.RecordData"/>).
    /// <see cref="Completion"/> ends with the status: 0 all came, 1 no connection, 5 silent.</summary>
    public sealed class RecordStream : IDisposable
    {
        readonly Device device;
        readonly CallbackFailures failures;
        readonly TaskCompletionSource<int> done = new TaskCompletionSource<int>(TaskCreationOptions.RunContinuationsAsynchronously);
        bool disposed;

        /// <summary>The channel.</summary>
        public int Channel { get; }
        /// <summary>Ends with the status: 0 all came, 1 no connection, 5 silent; cancelled when disposed first.</summary>
        public Task<int> Completion => done.Task;

        internal RecordStream(Device device, int channel, DateTime start, DateTime end, Action<byte[]> onBlock)
        {
            this.device = device;
            Channel = channel;
            failures = new CallbackFailures("record data of channel " + channel);
            RecordDataCallback callback = device.Keep<RecordDataCallback>((ch, data, count, user) =>
            {
                CallbackFailures.LibraryThread();
                if (data == IntPtr.Zero)
                {
                    try
                    {
                        failures.ThrowPending();
                        done.TrySetResult(count);
                    }
                    catch (Exception e)
                    {
                        done.TrySetException(e);
                    }
                }
                else if (count > 0 && onBlock != null)
                {
                    var block = new byte[count];
                    Marshal.Copy(data, block, 0, count);
                    failures.Run(() => onBlock(block));
                }
            });
            Results.Check("ZU_DVR_NET_SetRecordDataCallBack",
                          Native.ZU_DVR_NET_SetRecordDataCallBack(device.Handle, channel, callback, UIntPtr.Zero));
            Results.Check("ZU_DVR_NET_GetRecordDataByTime",
                          Native.ZU_DVR_NET_GetRecordDataByTime(device.Handle, channel, Times.ToSystemTime(start),
                                                                Times.ToSystemTime(end)));
        }

        /// <summary>Stops it; no callback runs once it returns.</summary>
        public void Dispose()
        {
            if (disposed) return;
            disposed = true;
            if (!device.IsClosed) Native.ZU_DVR_NET_StopRecordData(device.Handle, Channel);
            done.TrySetCanceled();
        }
    }

    /// <summary>An open talk (<see cref="Device.Talk"/>): <see cref="Send"/> audio to the recorder;
    /// Dispose ends the talk.</summary>
    public sealed class Talk : IDisposable
    {
        readonly Device device;
        readonly CallbackFailures failures = new CallbackFailures("talk");
        TalkParam param;
        bool disposed;

        internal Talk(Device device, Action<byte[]> onAudio, int[] p)
        {
            if (p.Length != 6) throw new ArgumentException("talk parameters are six words");
            this.device = device;
            param = new TalkParam { word0 = p[0], word1 = p[1], word2 = p[2], word3 = p[3], word4 = p[4], word5 = p[5] };
            TalkDataCallback callback = device.Keep<TalkDataCallback>((user, block) =>
            {
                CallbackFailures.LibraryThread();
                int count = Marshal.ReadInt32(block, 400);
                if (count <= 0 || onAudio == null) return;
                IntPtr data = Marshal.ReadIntPtr(block, 400 + IntPtr.Size);  // after the count, aligned
                var audio = new byte[count];
                Marshal.Copy(data, audio, 0, count);
                failures.Run(() => onAudio(audio));
            });
            Results.Check("ZU_DVR_NET_OpenTalk", Native.ZU_DVR_NET_OpenTalk(device.Handle, ref param, callback, UIntPtr.Zero), true);
        }

        /// <summary>Sends audio bytes exactly as given.</summary>
        public void Send(byte[] audio)
        {
            failures.ThrowPending();
            if (audio == null || audio.Length == 0) return;
            Results.Check("ZU_DVR_NET_SendAudioData", Native.ZU_DVR_NET_SendAudioData(device.Handle, audio, audio.Length, 0, 0));
        }

        /// <summary>Stops it; no callback runs once it returns.</summary>
        public void Dispose()
        {
            if (disposed) return;
            disposed = true;
            if (!device.IsClosed) Native.ZU_DVR_NET_CloseTalk(device.Handle, ref param);
        }
    }
}
