using System;

namespace ZuDvrNet
{
    /// <summary>A call of the library failed.  <see cref="Function"/> is the export,
    /// <see cref="Code"/> its result as an unsigned word, <see cref="ResultName"/> the
    /// header's name of the code (or its hexadecimal value for a recorder's own code).
    /// No exception is ever made of a result of 0.</summary>
    public class ZuException : Exception
    {
        /// <summary>The export that failed.</summary>
        public string Function { get; }
        /// <summary>Its result as an unsigned 32-bit word.</summary>
        public uint Code { get; }
        /// <summary>The header's name of the result, or its value in hexadecimal.</summary>
        public string ResultName { get; }
        /// <summary>The code as a <see cref="Result"/>, or null for a code the header does not define.</summary>
        public Result? Result => Results.IsDefined(Code) ? (Result?)(Result)Code : null;

        /// <summary>The failure of <paramref name="function"/> with result <paramref name="code"/>.</summary>
        public ZuException(string function, uint code, string message = null, Exception inner = null)
            : base(message ?? Describe(function, code), inner)
        {
            Function = function;
            Code = code;
            ResultName = Results.Name(code);
        }

        static string Describe(string function, uint code)
        {
            return Results.IsDefined(code)
                ? string.Format("{0} failed: {1} ({2})", function, Results.Name(code), Results.Text(code))
                : string.Format("{0} failed: 0x{1:X8} (the recorder's code)", function, code);
        }
    }

    /// <summary>The recorder could not be reached, or the exchange with it broke off.</summary>
    public class ConnectionFailedException : ZuException
    {
        /// <summary>See <see cref="ZuException"/>.</summary>
        public ConnectionFailedException(string function, uint code, string message = null) : base(function, code, message) { }
    }

    /// <summary>The recorder refused the user name or password; <see cref="Answer"/> is its
    /// reply as it came (any but 9, 10 or 11 refuses, 0 included).</summary>
    public class LoginRefusedException : ZuException
    {
        /// <summary>The recorder's reply to the login.</summary>
        public int Answer { get; }
        /// <summary>A refusal with the recorder's reply.</summary>
        public LoginRefusedException(int answer)
            : base("ZU_DVR_NET_Open_Device", unchecked((uint)answer),
                   "ZU_DVR_NET_Open_Device: the recorder refused the login (its answer: " + answer + ")")
        {
            Answer = answer;
        }
    }

    /// <summary>A bounded wait for the recorder ran out.</summary>
    public class RecorderTimeoutException : ZuException
    {
        /// <summary>See <see cref="ZuException"/>.</summary>
        public RecorderTimeoutException(string function, uint code, string message = null) : base(function, code, message) { }
    }

    /// <summary>The recorder or the library does not offer the operation.</summary>
    public class OperationNotSupportedException : ZuException
    {
        /// <summary>See <see cref="ZuException"/>.</summary>
        public OperationNotSupportedException(string function, uint code) : base(function, code) { }
    }

    /// <summary>The library refused an argument; nothing was sent.</summary>
    public class InvalidArgumentException : ZuException
    {
        /// <summary>See <see cref="ZuException"/>.</summary>
        public InvalidArgumentException(string function, uint code) : base(function, code) { }
    }

    /// <summary>The operation already runs, or was asked from where it cannot run.</summary>
    public class BusyException : ZuException
    {
        /// <summary>See <see cref="ZuException"/>.</summary>
        public BusyException(string function, uint code) : base(function, code) { }
    }

    /// <summary>The recorder ran the request and answered with its own non-zero code.</summary>
    public class RecorderErrorException : ZuException
    {
        /// <summary>See <see cref="ZuException"/>.</summary>
        public RecorderErrorException(string function, uint code) : base(function, code) { }
    }

    /// <summary>A callback of this object threw; the original is the inner exception.</summary>
    public class CallbackException : ZuException
    {
        /// <summary>What a callback of <paramref name="owner"/> threw.</summary>
        public CallbackException(string owner, Exception inner)
            : base(owner, 0, "a callback of " + owner + " threw: " + inner.Message, inner) { }
    }

    /// <summary>The result codes' names and descriptions, from the header.</summary>
    public static class Results
    {
        /// <summary>The header defines the code.</summary>
        public static bool IsDefined(uint code) => Tables.ResultTexts.ContainsKey(code);
        /// <summary>The header's name of the code, or its value in hexadecimal.</summary>
        public static string Name(uint code) => IsDefined(code) ? ((Result)code).ToString() : string.Format("0x{0:X8}", code);
        /// <summary>The header's one-line description of the code.</summary>
        public static string Text(uint code)
        {
            string text;
            return Tables.ResultTexts.TryGetValue(code, out text) ? text : "not a result code of this library";
        }

        /// <summary>The exception of a non-zero result; <paramref name="minusOneIsConnect"/>: the
        /// function's -1 means its connection could not be made.</summary>
        public static ZuException ErrorFor(string function, int result, bool minusOneIsConnect = false)
        {
            if (result == 0) throw new ArgumentException("no error is made of a success");
            uint code = unchecked((uint)result);
            switch (IsDefined(code) ? (Result)code : (Result)0xFFFFFFFF)
            {
                case ZuDvrNet.Result.ERR_CONNECT: case ZuDvrNet.Result.ERR_CONNECT_PROBE: case ZuDvrNet.Result.ERR_SEND:
                case ZuDvrNet.Result.ERR_RECEIVE: case ZuDvrNet.Result.ERR_BAD_ADDRESS: case ZuDvrNet.Result.ERR_RESOLVE:
                case ZuDvrNet.Result.ERR_NO_CONTROL_SOCKET: case ZuDvrNet.Result.ERR_VSCP_RECV_FAILED:
                case ZuDvrNet.Result.ERR_SOCK_SEND_FAILED:
                    return new ConnectionFailedException(function, code);
                case ZuDvrNet.Result.ERR_VSCP_RECV_TIMEOUT: case ZuDvrNet.Result.ERR_SOCK_SEND_TIMEOUT:
                    return new RecorderTimeoutException(function, code);
                case ZuDvrNet.Result.ERR_NOT_SUPPORTED: case ZuDvrNet.Result.ERR_UNSUPPORTED_DEVICE:
                case ZuDvrNet.Result.ERR_MCTP_NOT_FOUND:
                    return new OperationNotSupportedException(function, code);
                case ZuDvrNet.Result.ERR_INVALID_ARG: case ZuDvrNet.Result.ERR_MCTP_INVALID_ARG:
                    return new InvalidArgumentException(function, code);
                case ZuDvrNet.Result.ERR_BUSY: case ZuDvrNet.Result.ERR_TALK_ACTIVE: case ZuDvrNet.Result.ERR_UPGRADE_BUSY:
                case ZuDvrNet.Result.ERR_ALREADY_STARTED:
                    return new BusyException(function, code);
            }
            if (result == -1 && minusOneIsConnect) return new ConnectionFailedException(function, code);
            return IsDefined(code) ? new ZuException(function, code) : new RecorderErrorException(function, code);
        }

        internal static void Check(string function, int result, bool minusOneIsConnect = false)
        {
            if (result != 0) throw ErrorFor(function, result, minusOneIsConnect);
        }
    }
}
