using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;

namespace ZuDvrNet
{
    /// <summary>One function of the settings catalogue (ZuDvrNetCatalogue.def).</summary>
    public sealed class Setting
    {
        /// <summary>The export's name (also the remote function's).</summary>
        public string Name { get; }
        /// <summary>How its arguments look.</summary>
        public SettingShape Shape { get; }
        /// <summary>Size in bytes of one structure.</summary>
        public int Size { get; }
        internal Setting(string name, SettingShape shape, int size) { Name = name; Shape = shape; Size = size; }

        /// <summary>Every setting, in export order.</summary>
        public static IReadOnlyList<Setting> All => Tables.Settings;

        /// <summary>The setting of a name, with or without its ZU_SRDK_ prefix.</summary>
        public static Setting Find(string name)
        {
            string full = name.StartsWith("ZU_SRDK_", StringComparison.Ordinal) ? name : "ZU_SRDK_" + name;
            Setting s = Tables.Settings.FirstOrDefault(x => x.Name == full);
            if (s == null) throw new KeyNotFoundException("no setting " + full);
            return s;
        }
    }

    public sealed partial class Device
    {
        static readonly Dictionary<string, MethodInfo> Exports =
            typeof(Native).GetMethods(BindingFlags.Public | BindingFlags.Static).ToDictionary(m => m.Name);

        int Invoke(Setting s, params object[] args)
        {
            var all = new object[args.Length + 1];
            all[0] = Handle;
            Array.Copy(args, 0, all, 1, args.Length);
            int r = (int)Exports[s.Name].Invoke(null, all);
            Array.Copy(all, 1, args, 0, args.Length);  // ref arguments come back here
            Results.Check(s.Name, r, true);
            return r;
        }

        static Setting Shaped(string name, params SettingShape[] shapes)
        {
            Setting s = Setting.Find(name);
            if (Array.IndexOf(shapes, s.Shape) < 0) throw new ArgumentException(s.Name + " has the shape " + s.Shape);
            return s;
        }

        static byte[] Padded(byte[] given, int size, string name)
        {
            given = given ?? new byte[0];
            if (given.Length > size) throw new ArgumentException(name + " takes records of " + size + " bytes");
            var record = new byte[Math.Max(size, 1)];
            Array.Copy(given, record, given.Length);
            return record;
        }

        /// <summary>Reads a one-record setting (bytes of the catalogue's size).</summary>
        public byte[] GetRecord(string name, int index = 0, byte[] netdev = null)
        {
            Setting s = Shaped(name, SettingShape.RecordGet, SettingShape.IndexedRecordGet, SettingShape.PairGet);
            var record = new byte[s.Size];
            if (s.Shape == SettingShape.RecordGet) Invoke(s, record);
            else if (s.Shape == SettingShape.IndexedRecordGet) Invoke(s, index, record);
            else Invoke(s, Padded(netdev, 64, s.Name), record);
            return record;
        }

        /// <summary>Writes a one-record setting (bytes of the catalogue's size, zero-padded).</summary>
        public void SetRecord(string name, byte[] record, int index = 0, byte[] netdev = null)
        {
            Setting s = Shaped(name, SettingShape.RecordSet, SettingShape.IndexedRecordSet, SettingShape.PairSet);
            byte[] padded = Padded(record, s.Size, s.Name);
            if (s.Shape == SettingShape.RecordSet) Invoke(s, padded);
            else if (s.Shape == SettingShape.IndexedRecordSet) Invoke(s, index, padded);
            else Invoke(s, Padded(netdev, 64, s.Name), padded);
        }

        /// <summary>Reads up to <paramref name="count"/> entries of an array setting.</summary>
        public IList<byte[]> GetArray(string name, int count, int index = 0)
        {
            Setting s = Shaped(name, SettingShape.ArrayGet, SettingShape.IndexedArrayGet, SettingShape.BoundedCopy,
                               SettingShape.FixedCount, SettingShape.ListGetNoCount);
            int room = s.Shape == SettingShape.FixedCount ? 16 : s.Shape == SettingShape.BoundedCopy ? Math.Min(count, 16) : count;
            var buffer = new byte[Math.Max(room * s.Size, 1)];
            var args = s.Shape == SettingShape.ArrayGet || s.Shape == SettingShape.ListGetNoCount
                ? new object[] { buffer, room }
                : new object[] { index, buffer, room };
            Invoke(s, args);
            int got = Math.Min((int)args[args.Length - 1], room);
            var entries = new List<byte[]>();
            for (int i = 0; i < got; ++i)
            {
                var entry = new byte[s.Size];
                Array.Copy(buffer, i * s.Size, entry, 0, s.Size);
                entries.Add(entry);
            }
            return entries;
        }

        /// <summary>Writes an array setting: one entry of the catalogue's size per element.</summary>
        public void SetArray(string name, IList<byte[]> entries, int index = 0)
        {
            Setting s = Shaped(name, SettingShape.ArraySet, SettingShape.IndexedArraySet);
            var blob = new byte[Math.Max(entries.Count * s.Size, 1)];
            for (int i = 0; i < entries.Count; ++i) Array.Copy(Padded(entries[i], s.Size, s.Name), 0, blob, i * s.Size, s.Size);
            if (s.Shape == SettingShape.ArraySet) Invoke(s, blob, entries.Count);
            else Invoke(s, index, blob, entries.Count);
        }

        /// <summary>Reads a 16-bit port setting.</summary>
        public ushort GetPort(string name)
        {
            var args = new object[] { (ushort)0 };
            Invoke(Shaped(name, SettingShape.PortGet), args);
            return (ushort)args[0];
        }

        /// <summary>Writes a 16-bit port setting.</summary>
        public void SetPort(string name, ushort port) => Invoke(Shaped(name, SettingShape.PortSet), port);

        /// <summary>Adds an entry; the recorder's id of it.</summary>
        public int Add(string name, byte[] record)
        {
            Setting s = Shaped(name, SettingShape.Add);
            var args = new object[] { Padded(record, s.Size, s.Name), 0 };
            Invoke(s, args);
            return (int)args[1];
        }

        /// <summary>Deletes an entry by the recorder's value for it.</summary>
        public void Delete(string name, int value) => Invoke(Shaped(name, SettingShape.Delete), value);

        /// <summary>An action without arguments (SYS_USERMNG_Enable, DEV_SaveFlash, ...).</summary>
        public void Call(string name) => Invoke(Shaped(name, SettingShape.None));
    }
}
