// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/gdi_text.h"

#include <QStringDecoder>
#include <array>

namespace metafile_helper {

namespace {

// Turns the text bytes of metafile records into Unicode, and keeps the characters and the font
// they are drawn with in step. Both entry points, decodeText for 8-bit text and wideText for
// 16-bit text, first classify the font by its face name. Text in a recognised symbol face goes
// through a glyph table; other text is decoded by character set or taken as UTF-16 as it stands.
// drawnFace repeats the same classification, so a face is replaced exactly when its text was
// mapped. Nothing here keeps state between calls.
constexpr int symbolCharset = 2;

// Adobe's Symbol font encoding, 0x20..0xFF.
constexpr std::array<char16_t, 224> symbolTable {
    0x0020,
    0x0021,
    0x2200,
    0x0023,
    0x2203,
    0x0025,
    0x0026,
    0x220B,
    0x0028,
    0x0029,
    0x2217,
    0x002B,
    0x002C,
    0x2212,
    0x002E,
    0x002F,
    0x0030,
    0x0031,
    0x0032,
    0x0033,
    0x0034,
    0x0035,
    0x0036,
    0x0037,
    0x0038,
    0x0039,
    0x003A,
    0x003B,
    0x003C,
    0x003D,
    0x003E,
    0x003F,
    0x2245,
    0x0391,
    0x0392,
    0x03A7,
    0x0394,
    0x0395,
    0x03A6,
    0x0393,
    0x0397,
    0x0399,
    0x03D1,
    0x039A,
    0x039B,
    0x039C,
    0x039D,
    0x039F,
    0x03A0,
    0x0398,
    0x03A1,
    0x03A3,
    0x03A4,
    0x03A5,
    0x03C2,
    0x03A9,
    0x039E,
    0x03A8,
    0x0396,
    0x005B,
    0x2234,
    0x005D,
    0x22A5,
    0x005F,
    0xF8E5,
    0x03B1,
    0x03B2,
    0x03C7,
    0x03B4,
    0x03B5,
    0x03C6,
    0x03B3,
    0x03B7,
    0x03B9,
    0x03D5,
    0x03BA,
    0x03BB,
    0x03BC,
    0x03BD,
    0x03BF,
    0x03C0,
    0x03B8,
    0x03C1,
    0x03C3,
    0x03C4,
    0x03C5,
    0x03D6,
    0x03C9,
    0x03BE,
    0x03C8,
    0x03B6,
    0x007B,
    0x007C,
    0x007D,
    0x223C,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x20AC,
    0x03D2,
    0x2032,
    0x2264,
    0x2044,
    0x221E,
    0x0192,
    0x2663,
    0x2666,
    0x2665,
    0x2660,
    0x2194,
    0x2190,
    0x2191,
    0x2192,
    0x2193,
    0x00B0,
    0x00B1,
    0x2033,
    0x2265,
    0x00D7,
    0x221D,
    0x2202,
    0x2022,
    0x00F7,
    0x2260,
    0x2261,
    0x2248,
    0x2026,
    0x23D0,
    0x23AF,
    0x21B5,
    0x2135,
    0x2111,
    0x211C,
    0x2118,
    0x2297,
    0x2295,
    0x2205,
    0x2229,
    0x222A,
    0x2283,
    0x2287,
    0x2284,
    0x2282,
    0x2286,
    0x2208,
    0x2209,
    0x2220,
    0x2207,
    0x00AE,
    0x00A9,
    0x2122,
    0x220F,
    0x221A,
    0x22C5,
    0x00AC,
    0x2227,
    0x2228,
    0x21D4,
    0x21D0,
    0x21D1,
    0x21D2,
    0x21D3,
    0x25CA,
    0x2329,
    0x00AE,
    0x00A9,
    0x2122,
    0x2211,
    0x239B,
    0x239C,
    0x239D,
    0x23A1,
    0x23A2,
    0x23A3,
    0x23A7,
    0x23A8,
    0x23A9,
    0x23AA,
    0x0020,
    0x232A,
    0x222B,
    0x2320,
    0x23AE,
    0x2321,
    0x239E,
    0x239F,
    0x23A0,
    0x23A4,
    0x23A5,
    0x23A6,
    0x23AB,
    0x23AC,
    0x23AD,
    0x0020,
};

// Wingdings' most used glyphs, 0x20..0xFF; 0 where no Unicode character is close.
char16_t wingding(unsigned char code)
{
    switch (code) {
    case 0x6C:
        return 0x25CF; // black circle
    case 0x6D:
        return 0x274D;
    case 0x6E:
        return 0x25A0;
    // Two codes share the empty square, which mappedSymbol also gives for codes with no entry
    // here, so a caller cannot tell the two cases apart.
    case 0x6F:
    case 0x70:
        return 0x25A1;
    case 0x71:
        return 0x2751;
    case 0x72:
        return 0x2752;
    case 0x73:
        return 0x2B27;
    case 0x74:
        return 0x29EB;
    case 0x75:
        return 0x25C6;
    case 0x76:
        return 0x2756;
    case 0x77:
        return 0x2B25;
    case 0x9F:
        return 0x2022;
    case 0xA1:
        return 0x25CB;
    case 0xA7:
        return 0x25AA;
    case 0xA8:
        return 0x25FB;
    case 0xD8:
        return 0x27A2;
    case 0xE0:
        return 0x2192;
    case 0xE8:
        return 0x2794;
    case 0xF0:
        return 0x21E8;
    case 0xFB:
        return 0x2717;
    case 0xFC:
        return 0x2714;
    case 0xFD:
        return 0x2612;
    case 0xFE:
        return 0x2611;
    case 0x4A:
        return 0x263A;
    case 0x4B:
        return 0x2610;
    case 0x4C:
        return 0x2639;
    case 0x21:
        return 0x270F;
    case 0x22:
        return 0x2702;
    case 0x28:
        return 0x260E;
    case 0x2A:
        return 0x2709;
    default:
        return 0;
    }
}

enum class Symbols { None, Symbol, Wingdings };

// Judges by the face name alone and ignores the charset. Trimming and lower-casing make " Symbol "
// match too.
Symbols symbolsOf(const GdiFont& font)
{
    const QString face = font.face.trimmed().toLower();
    if (face == QLatin1String("symbol"))
        return Symbols::Symbol;
    // A prefix test, unlike the whole-name test above, so "Wingdings 2" takes this branch as well.
    if (face.startsWith(QLatin1String("wingdings")))
        return Symbols::Wingdings;
    return Symbols::None;
}

// Gives exactly one UTF-16 unit for each code, so mapped text keeps its length. Expects Symbol or
// Wingdings: None would fall through to the Wingdings lookup.
QChar mappedSymbol(Symbols symbols, unsigned char code)
{
    // Control codes pass through unchanged. This also guards the table index below, which would
    // wrap for a code under 0x20.
    if (code < 0x20)
        return QChar(char16_t(code));
    // The table starts at 0x20: code 0x61 reads entry 0x41, which is U+03B1, alpha.
    if (symbols == Symbols::Symbol)
        return QChar(symbolTable[code - 0x20]);
    const char16_t mapped = wingding(code);
    return QChar(mapped != 0 ? mapped : char16_t(0x25A1));
}

QString mapSymbols(const QString& text, Symbols symbols)
{
    QString mapped;
    mapped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // 0xF06C becomes 0x6C, which in Wingdings is U+25CF. Units above 0xFF outside this range
        // are kept as they are.
        if (code >= 0xF020 && code <= 0xF0FF)
            mapped += mappedSymbol(symbols, static_cast<unsigned char>(code - 0xF000));
        else if (code <= 0xFF)
            mapped += mappedSymbol(symbols, static_cast<unsigned char>(code));
        else
            mapped += c;
    }
    return mapped;
}

// Names the encoding for a GDI charset number; numbers not listed fall back to windows-1252. The
// name may be one that Qt's build does not support, so the caller has to check the decoder.
const char* encodingOf(int charset)
{
    switch (charset) {
    case 77:
        return "macintosh";
    case 128:
        return "Shift_JIS";
    case 129:
        return "windows-949";
    case 130:
        return "windows-1361";
    case 134:
        return "GBK";
    case 136:
        return "Big5";
    case 161:
        return "windows-1253";
    case 162:
        return "windows-1254";
    case 163:
        return "windows-1258";
    case 177:
        return "windows-1255";
    case 178:
        return "windows-1256";
    case 186:
        return "windows-1257";
    case 204:
        return "windows-1251";
    case 222:
        return "windows-874";
    case 238:
        return "windows-1250";
    default:
        return "windows-1252";
    }
}

} // namespace

QString decodeText(std::string_view bytes, const GdiFont& font)
{
    const Symbols symbols = symbolsOf(font);
    // A symbol charset with an unrecognised face has no table to use: each byte becomes the code
    // point of the same value, and drawnFace leaves that face in place.
    if (symbols != Symbols::None || font.charset == symbolCharset) {
        QString text;
        // The casts to unsigned char matter where char is signed: byte 0xB7 would otherwise widen
        // to 0xFFB7.
        for (const char c : bytes)
            text += symbols == Symbols::None ? QChar(char16_t(static_cast<unsigned char>(c)))
                                             : mappedSymbol(symbols, static_cast<unsigned char>(c));
        return text;
    }
    QStringDecoder decoder(encodingOf(font.charset));
    // Which names Qt knows depends on how it was built. Latin-1 is built in, so text still comes
    // out, one character a byte.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Latin1);
    return decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

QString wideText(std::string_view bytes, const GdiFont& font)
{
    // Left uninitialized because the loop writes every unit. An odd last byte is dropped: 5 bytes
    // give 2 units.
    QString text(qsizetype(bytes.size() / 2), Qt::Uninitialized);
    // Low byte first: 0x6C 0xF0 gives 0xF06C. Testing i + 1 rather than size() - 1 keeps empty
    // input from wrapping around.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(
            static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
    const Symbols symbols = symbolsOf(font);
    return symbols == Symbols::None ? text : mapSymbols(text, symbols);
}

// Must agree with symbolsOf as the decoders use it: mapped text holds real Unicode characters,
// which a symbol font would look up at the wrong codes.
QString drawnFace(const GdiFont& font)
{
    return symbolsOf(font) == Symbols::None ? font.face : QStringLiteral("DejaVu Sans");
}

} // namespace metafile_helper
