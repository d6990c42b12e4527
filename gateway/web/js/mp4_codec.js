// Reads the RFC 6381 codec string (avc1.PPCCLL, hvc1...) from a fragmented
// MP4's init segment, which MediaSource needs before the first append.

function boxes(view, start, end) {
  const out = [];
  let at = start;
  while (at + 8 <= end) {
    let size = view.getUint32(at);
    const type = String.fromCharCode(view.getUint8(at + 4), view.getUint8(at + 5),
                                     view.getUint8(at + 6), view.getUint8(at + 7));
    let head = 8;
    if (size === 1) {
      if (at + 16 > end) break;
      size = Number(view.getBigUint64(at + 8));
      head = 16;
    } else if (size === 0) {
      size = end - at;
    }
    if (size < head || at + size > end) break;
    out.push({ type, start: at + head, end: at + size });
    at += size;
  }
  return out;
}

function find(view, start, end, path) {
  let range = { start, end };
  for (const type of path) {
    const box = boxes(view, range.start, range.end).find((b) => b.type === type);
    if (!box) return null;
    range = box;
  }
  return range;
}

const hex2 = (n) => n.toString(16).padStart(2, '0');

// Null when the bytes hold no complete moov with a known sample entry.
export function codecOf(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const moov = find(view, 0, bytes.byteLength, ['moov']);
  if (!moov) return null;
  for (const trak of boxes(view, moov.start, moov.end).filter((b) => b.type === 'trak')) {
    const stsd = find(view, trak.start, trak.end, ['mdia', 'minf', 'stbl', 'stsd']);
    if (!stsd || stsd.end - stsd.start < 8) continue;
    // stsd: version/flags and an entry count before the sample entries;
    // a visual sample entry has 78 bytes before its own boxes.
    for (const entry of boxes(view, stsd.start + 8, stsd.end)) {
      const inner = entry.start + 78;
      if (inner > entry.end) continue;
      if (entry.type === 'avc1' || entry.type === 'avc3') {
        const avcC = boxes(view, inner, entry.end).find((b) => b.type === 'avcC');
        if (!avcC || avcC.end - avcC.start < 4) continue;
        return `${entry.type}.${hex2(view.getUint8(avcC.start + 1))}${hex2(view.getUint8(avcC.start + 2))}` +
               `${hex2(view.getUint8(avcC.start + 3))}`;
      }
      if (entry.type === 'hvc1' || entry.type === 'hev1') return `${entry.type}.1.6.L93.B0`;
    }
  }
  return null;
}

// The length of the init segment (ftyp and moov) at the start of bytes, or 0
// while it is incomplete.
export function initLength(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const list = boxes(view, 0, bytes.byteLength);
  const moov = list.find((b) => b.type === 'moov');
  return moov ? moov.end : 0;
}
