using System;
using System.Threading.Tasks;

namespace ZuDvrNet
{
    public sealed partial class Device
    {
        const uint UpgradeMessage = 0x8000 + 0x55;

        /// <summary>Uploads a firmware file on the device's upgrade worker, calling
        /// <paramref name="progress"/>(sent, size) as the bytes go out; the task ends with the size once
        /// the recorder has had the file (12 s after its last byte), or with the failure.</summary>
        public Task<long> UpgradeAsync(string path, Action<long, long> progress = null)
        {
            var done = new TaskCompletionSource<long>(TaskCreationOptions.RunContinuationsAsynchronously);
            var failures = new CallbackFailures("firmware upgrade");
            long size = 0;
            var window = Keep(new MessageWindow((message, wParam, lParam) =>
            {
                if (message != UpgradeMessage || done.Task.IsCompleted) return;
                var status = (uint)wParam.ToUInt64();
                long value = lParam.ToInt64();
                switch ((StatusCode)status)
                {
                    case StatusCode.STATUS_FILE_SIZE: size = value; break;
                    case StatusCode.STATUS_UPGRADE_PROGRESS: failures.Run(() => progress?.Invoke(value, size)); break;
                    case StatusCode.STATUS_UPGRADE_DONE:
                        try
                        {
                            failures.ThrowPending();
                            done.TrySetResult(size);
                        }
                        catch (Exception e)
                        {
                            done.TrySetException(e);
                        }
                        break;
                    case StatusCode.STATUS_FILE_OPEN_FAILED: case StatusCode.STATUS_CONNECT_FAILED: case StatusCode.STATUS_NO_MEMORY:
                    case StatusCode.STATUS_FAILED: case StatusCode.STATUS_SEND_FAILED:
                        done.TrySetException(new ConnectionFailedException("ZU_DVR_NET_UpdateFiletoDvr", (uint)Result.ERR_SEND,
                                                                           "the firmware upload failed: " + (StatusCode)status));
                        break;
                    default:
                        done.TrySetException(Results.ErrorFor("ZU_DVR_NET_UpdateFiletoDvr", unchecked((int)status)));
                        break;
                }
            }));
            Results.Check("ZU_DVR_NET_UpdateFiletoDvr", Native.ZU_DVR_NET_UpdateFiletoDvr(Handle, path, window.Handle, UpgradeMessage));
            return done.Task;
        }

        /// <summary>On Windows: starts the upload; its progress is posted to <paramref name="window"/> as <paramref name="message"/>.</summary>
        public void Upgrade(string path, IntPtr window, uint message) =>
            Results.Check("ZU_DVR_NET_UpdateFiletoDvr", Native.ZU_DVR_NET_UpdateFiletoDvr(Handle, path, window, message));
    }
}
