// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/lib/gif.h"

namespace server {

namespace {

// Writes v as two bytes, low byte first: 300 gives 0x2C and then 0x01.
void put16(QByteArray &out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// 6x6x6 colour cube plus greys: a fixed palette every frame shares.
QList<QRgb> palette()
{
    // Six levels per channel, in steps of 51 from 0 to 255, give 216 colours.
    QList<QRgb> colours;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                colours << qRgb(r * 51, g * 51, b * 51);
    // The remaining 40 entries are greys: index 216 gives 0, 255 gives 255, and the rest are
    // spaced evenly between.
    while (colours.size() < 256) {
        const int v = (colours.size() - 216) * 255 / 39;
        colours << qRgb(v, v, v);
    }
    return colours;
}

// Packs codes of a given width into bytes, lowest bit first. Leftover bits wait in m_acc for the
// next code.
class BitWriter
{
public:
    // Example: a 9-bit 256 emits 0x00 and keeps 1 bit. A following 5 is ORed in above that bit (11
    // over 10 bits), which emits 0x0B and keeps 2 bits.
    void put(int code, int bits)
    {
        m_acc |= quint32(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            m_bytes.append(char(m_acc & 0xff));
            m_acc >>= 8;
            m_count -= 8;
        }
    }
    // Pads the last partial byte with zero bits.
    QByteArray finish()
    {
        if (m_count > 0)
            m_bytes.append(char(m_acc & 0xff));
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    quint32 m_acc = 0;
    int m_count = 0;
};

} // namespace

// An empty frame list gives an empty array. The width and height come from the first frame.
QByteArray encodeGif(const QList<QImage> &frames, int delayCs)
{
    if (frames.isEmpty())
        return QByteArray();
    const QList<QRgb> colours = palette();
    const int w = frames.first().width();
    const int h = frames.first().height();
    QByteArray out("GIF89a");
    put16(out, w);
    put16(out, h);
    out.append(char(0xF7)); // global table of 256 colours
    out.append(char(0));
    out.append(char(0));
    for (QRgb c : colours) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Loop for ever.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const QImage &frame : frames) {
        // Each frame is scaled to the first frame's size and mapped to the fixed palette, so its
        // bytes are the palette indexes written below.
        const QImage indexed = frame.scaled(w, h).convertToFormat(QImage::Format_Indexed8, colours, Qt::ThresholdDither);
        out.append("\x21\xF9\x04\x00", 4);
        // This frame's delay, in hundredths of a second.
        put16(out, delayCs);
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2C));
        put16(out, 0);
        put16(out, 0);
        put16(out, w);
        put16(out, h);
        out.append(char(0));
        out.append(char(8)); // minimum code size
        BitWriter bits;
        const int clear = 256, end = 257;
        bits.put(clear, 9);
        int sinceClear = 0;
        for (int y = 0; y < h; ++y) {
            const uchar *line = indexed.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                // Literal codes only; clearing before the table would need
                // 10-bit codes keeps every code 9 bits wide.
                if (sinceClear == 254) {
                    bits.put(clear, 9);
                    sinceClear = 0;
                }
                // Every pixel is written as its own 9-bit literal code: its palette index.
                bits.put(line[x], 9);
                ++sinceClear;
            }
        }
        bits.put(end, 9);
        const QByteArray data = bits.finish();
        // Splits the code data into blocks of at most 255 bytes, each led by its length: 600 bytes
        // become 255, 255 and 90.
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        // A zero-length block ends the frame's data.
        out.append(char(0));
    }
    out.append(char(0x3B));
    return out;
}

} // namespace server
