// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/demo/gif.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <vector>

namespace server {

namespace {

// A set of distinct opaque colours with their pixel counts at matching positions; median cut keeps
// splitting boxes until the palette is full or no box can be split.
struct Box
{
    std::vector<QRgb> colours; // one entry per distinct colour
    // How many pixels across all frames have the colour at the same index of colours; each count
    // is at least 1.
    std::vector<int> counts;
};

// Index 0 gives red and 1 gives green; any other index gives blue.
int channel(QRgb c, int ch)
{
    return ch == 0 ? qRed(c) : ch == 1 ? qGreen(c) : qBlue(c);
}

// Median cut over the distinct opaque colours of every frame; at most
// maxColours entries so that one index stays free for transparency.
QList<QRgb> buildPalette(const QList<GifFrame> &frames, int maxColours)
{
    // Colours are keyed with alpha forced to 0xff, so pixels that differ only in alpha (all at
    // least 128) count as one colour.
    QHash<QRgb, int> histogram;
    for (const GifFrame &f : frames) {
        const QImage img = f.image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(line[x]) >= 128)
                    ++histogram[line[x] | 0xff000000u];
        }
    }
    // Sorted, so that the same pictures always give the same file.
    std::vector<std::pair<QRgb, int>> sorted;
    for (auto it = histogram.cbegin(); it != histogram.cend(); ++it)
        sorted.emplace_back(it.key(), it.value());
    std::sort(sorted.begin(), sorted.end());
    std::vector<Box> boxes(1);
    for (const auto &[colour, count] : sorted) {
        boxes[0].colours.push_back(colour);
        boxes[0].counts.push_back(count);
    }
    // No opaque pixel in any frame: a single black entry keeps the palette non-empty.
    if (boxes[0].colours.empty())
        return {qRgb(0, 0, 0)};
    while (int(boxes.size()) < maxColours) {
        // Split the box with the widest channel range.
        int best = -1, bestRange = 0, bestChannel = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            if (boxes[i].colours.size() < 2)
                continue;
            for (int ch = 0; ch < 3; ++ch) {
                int lo = 255, hi = 0;
                for (QRgb c : boxes[i].colours) {
                    lo = std::min(lo, channel(c, ch));
                    hi = std::max(hi, channel(c, ch));
                }
                // Only a strictly wider range wins, so ties keep the earlier box and channel. Two
                // distinct colours always differ in some channel, so best stays -1 only when every
                // box holds a single colour.
                if (hi - lo > bestRange) {
                    bestRange = hi - lo;
                    best = i;
                    bestChannel = ch;
                }
            }
        }
        // Every box is one colour, so no split is possible and the palette ends smaller than
        // maxColours.
        if (best < 0)
            break;
        Box &b = boxes[best];
        std::vector<int> order(b.colours.size());
        for (int i = 0; i < int(order.size()); ++i)
            order[i] = i;
        // stable_sort keeps the by-value order among equal channel values, so the same input
        // always splits the same way.
        std::stable_sort(order.begin(), order.end(), [&](int l, int r) {
            return channel(b.colours[l], bestChannel) < channel(b.colours[r], bestChannel);
        });
        long total = 0;
        for (int c : b.counts)
            total += c;
        long acc = 0;
        size_t cut = 1;
        // Cuts after the first colour at which the running pixel count reaches half the box's
        // total, and the bounds keep cut within 1..size-1 so both halves keep a colour. Example:
        // counts 1, 1, 10 in channel order (total 12): after two colours acc is 2, the loop ends
        // with cut 2, so left gets two colours and right gets one.
        for (size_t i = 0; i < order.size() - 1; ++i) {
            acc += b.counts[order[i]];
            cut = i + 1;
            if (acc * 2 >= total)
                break;
        }
        Box left, right;
        for (size_t i = 0; i < order.size(); ++i) {
            Box &dst = i < cut ? left : right;
            dst.colours.push_back(b.colours[order[i]]);
            dst.counts.push_back(b.counts[order[i]]);
        }
        // The split box is replaced in place by its left half and the right half is appended, so
        // each round adds exactly one box.
        b = std::move(left);
        boxes.push_back(std::move(right));
    }
    QList<QRgb> palette;
    for (const Box &b : boxes) {
        double r = 0, g = 0, bl = 0, n = 0;
        for (size_t i = 0; i < b.colours.size(); ++i) {
            r += qRed(b.colours[i]) * double(b.counts[i]);
            g += qGreen(b.colours[i]) * double(b.counts[i]);
            bl += qBlue(b.colours[i]) * double(b.counts[i]);
            n += b.counts[i];
        }
        // Each entry is the pixel-weighted mean of its box's colours, rounded to the nearest
        // integer; n is never zero because every box holds a colour with a positive count.
        palette.append(qRgb(int(r / n + 0.5), int(g / n + 0.5), int(bl / n + 0.5)));
    }
    return palette;
}

// Index of the palette entry closest to c under a squared distance weighting green 4, red 3 and
// blue 2; among equal distances the first entry wins. Results are memoised per colour in cache,
// which encodeGif shares across all frames.
int nearest(const QList<QRgb> &palette, QRgb c, QHash<QRgb, int> &cache)
{
    const auto hit = cache.constFind(c);
    if (hit != cache.cend())
        return *hit;
    int best = 0;
    long bestDist = LONG_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        const long dr = qRed(c) - qRed(palette[i]);
        const long dg = qGreen(c) - qGreen(palette[i]);
        const long db = qBlue(c) - qBlue(palette[i]);
        const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    cache.insert(c, best);
    return best;
}

// Packs variable-width codes least significant bit first, as GIF's LZW stream needs, and on finish
// wraps them in length-prefixed data sub-blocks appended to the borrowed output array.
class BitWriter
{
public:
    explicit BitWriter(QByteArray &out) : m_out(out) {}
    void write(int code, int bits)
    {
        // Fewer than 8 bits are pending before each call and codes here are at most 12 bits wide,
        // so the accumulator never holds more than 19 bits.
        m_acc |= quint32(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            m_bytes.append(char(m_acc & 0xff));
            m_acc >>= 8;
            m_count -= 8;
        }
    }
    void finish()
    {
        // The last partial byte is padded with zero bits.
        if (m_count > 0)
            m_bytes.append(char(m_acc & 0xff));
        // Data sub-blocks of at most 255 bytes, then the terminator.
        for (qsizetype i = 0; i < m_bytes.size(); i += 255) {
            const qsizetype n = std::min<qsizetype>(255, m_bytes.size() - i);
            m_out.append(char(n));
            m_out.append(m_bytes.constData() + i, n);
        }
        m_out.append(char(0));
    }

private:
    QByteArray &m_out;
    QByteArray m_bytes;
    quint32 m_acc = 0;
    int m_count = 0;
};

// Writes one image's data: the minimum code size, then LZW codes for the palette indices. With
// 8-bit indices the clear code is 256 and the end code 257, so new strings start at 258 and codes
// begin 9 bits wide.
void lzwEncode(const std::vector<quint8> &indices, QByteArray &out)
{
    const int minCodeSize = 8;
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    out.append(char(minCodeSize));
    BitWriter bits(out);
    QHash<quint32, int> table;
    int nextCode = endCode + 1;
    int codeSize = minCodeSize + 1;
    bits.write(clearCode, codeSize);
    if (indices.empty()) {
        bits.write(endCode, codeSize);
        bits.finish();
        return;
    }
    int prefix = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        const quint8 k = indices[i];
        // A string is keyed by its prefix code (below 4096) shifted past the 8-bit next index, so
        // every key is unique.
        const quint32 key = (quint32(prefix) << 8) | k;
        const auto hit = table.constFind(key);
        if (hit != table.cend()) {
            prefix = *hit;
            continue;
        }
        bits.write(prefix, codeSize);
        // Once 4096 codes are in use, a clear code is sent and the table and code width start
        // over, instead of adding the entry.
        if (nextCode < 4096) {
            table.insert(key, nextCode);
            if (nextCode == (1 << codeSize) && codeSize < 12)
                ++codeSize;
            ++nextCode;
        } else {
            bits.write(clearCode, codeSize);
            table.clear();
            nextCode = endCode + 1;
            codeSize = minCodeSize + 1;
        }
        prefix = k;
    }
    // The string still pending at the end is flushed before the end code.
    bits.write(prefix, codeSize);
    bits.write(endCode, codeSize);
    bits.finish();
}

// GIF stores 16-bit values little-endian.
void put16(QByteArray &out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

} // namespace

QByteArray encodeGif(const QList<GifFrame> &frames)
{
    if (frames.isEmpty())
        return QByteArray();
    const int w = frames.first().image.width();
    const int h = frames.first().image.height();
    // At most 255 colours, so the index just past the last real colour is free for transparency;
    // the palette is then padded with black to the 256 entries the header declares.
    QList<QRgb> palette = buildPalette(frames, 255);
    const int transparentIndex = int(palette.size());
    while (palette.size() < 256)
        palette.append(qRgb(0, 0, 0));

    QByteArray out("GIF89a");
    put16(out, w);
    put16(out, h);
    out.append(char(0xF7)); // global table of 256 entries
    out.append(char(0));
    out.append(char(0));
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Loop for ever.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    // Loop count 0 in the application extension, which viewers read as repeating for ever.
    put16(out, 0);
    out.append(char(0));

    QHash<QRgb, int> cache;
    for (const GifFrame &f : frames) {
        // Every frame is scaled to the first frame's size, because the logical screen and every
        // image descriptor use w by h.
        const QImage img = f.image.convertToFormat(QImage::Format_ARGB32).scaled(w, h);
        std::vector<quint8> indices;
        indices.reserve(size_t(w) * size_t(h));
        bool anyTransparent = false;
        for (int y = 0; y < h; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                if (qAlpha(line[x]) < 128) {
                    indices.push_back(quint8(transparentIndex));
                    anyTransparent = true;
                } else {
                    indices.push_back(quint8(nearest(palette, line[x] | 0xff000000u, cache)));
                }
            }
        }
        // Graphic control: restore to background so transparent frames do not smear.
        out.append("\x21\xF9\x04", 3);
        // Packed field: disposal 2 (restore to background) plus the transparency flag when the
        // frame has clear pixels; otherwise disposal 1 (leave in place) with no transparent index.
        out.append(char(anyTransparent ? (2 << 2) | 1 : (1 << 2)));
        put16(out, f.delayCs);
        out.append(char(anyTransparent ? transparentIndex : 0));
        out.append(char(0));
        // Image descriptor at 0,0 covering the whole screen with no local colour table, so the
        // global palette applies.
        out.append(char(0x2C));
        put16(out, 0);
        put16(out, 0);
        put16(out, w);
        put16(out, h);
        out.append(char(0));
        lzwEncode(indices, out);
    }
    // The GIF trailer byte ends the stream.
    out.append(char(0x3B));
    return out;
}

// Gives every frame the same delay and forwards to the per-frame encoder.
QByteArray encodeGif(const QList<QImage> &frames, int delayCs)
{
    QList<GifFrame> timed;
    for (const QImage &image : frames)
        timed.append({image, delayCs});
    return encodeGif(timed);
}

} // namespace server
