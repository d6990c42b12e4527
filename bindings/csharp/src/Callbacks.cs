using System;
using System.Threading;

namespace ZuDvrNet
{
    /// <summary>How callbacks meet the library's threads: an exception a callback throws
    /// never unwinds into the library; the first one is kept and the next call of the object
    /// the callback belongs to throws it as <see cref="CallbackException"/>.</summary>
    internal sealed class CallbackFailures
    {
        readonly string owner;
        Exception error;

        internal CallbackFailures(string owner) { this.owner = owner; }

        internal bool Run(Action action)
        {
            LibraryThread();
            if (action == null) return true;
            try
            {
                action();
                return true;
            }
            catch (Exception e)
            {
                Interlocked.CompareExchange(ref error, e, null);
                return false;
            }
        }

        // The library's threads enter the runtime through callbacks; some run until the library
        // is unloaded, so the runtime must not wait for them at exit.
        internal static void LibraryThread()
        {
            Thread t = Thread.CurrentThread;
            if (!t.IsBackground) t.IsBackground = true;
        }

        internal void ThrowPending()
        {
            Exception e = Interlocked.Exchange(ref error, null);
            if (e != null) throw new CallbackException(owner, e);
        }
    }
}
