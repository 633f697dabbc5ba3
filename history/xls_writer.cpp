#include "history/xls_writer.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Record types of BIFF8.
enum : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodepage = 0x0042,
    kWindow1 = 0x003D,
    kFont = 0x0031,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kExtSst = 0x00FF,
    kColInfo = 0x007D,
    kDimensions = 0x0200,
    kWindow2 = 0x023E,
    kLabelSst = 0x00FD,
    kBlank16 = 0x0201, // BLANK
    kNumber = 0x0203,
};

// The largest record body BIFF8 allows; longer data continues in CONTINUE records.
constexpr int kMaxRecordData = 8224;
// Cell format of every data cell: the built-in number format 49, "@" (text).
constexpr quint16 kTextXf = 16;
constexpr quint16 kTextFormat = 49;
// Cell format of number cells: the default one, general number format.
constexpr quint16 kGeneralXf = 15;

void put8(QByteArray &b, quint8 v)
{
    b.append(char(v));
}
void put16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void put32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
void set32(QByteArray &b, qsizetype at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}
void set16(QByteArray &b, qsizetype at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}

void record(QByteArray &out, quint16 type, const QByteArray &data)
{
    put16(out, type);
    put16(out, quint16(data.size()));
    out.append(data);
}

bool fitsLatin1(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x100; });
}

void putChars(QByteArray &b, const QChar *chars, qsizetype n, bool wide)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (wide)
            put16(b, chars[i].unicode());
        else
            put8(b, quint8(chars[i].unicode()));
    }
}

// ShortXLUnicodeString: 8-bit length, option byte, characters.
QByteArray shortString(const QString &s)
{
    QByteArray b;
    const QString t = s.left(255);
    const bool wide = !fitsLatin1(t);
    put8(b, quint8(t.size()));
    put8(b, wide ? 1 : 0);
    putChars(b, t.constData(), t.size(), wide);
    return b;
}

QByteArray bof(quint16 kind)
{
    QByteArray d;
    put16(d, 0x0600); // BIFF8
    put16(d, kind);   // 0x0005 workbook globals, 0x0010 worksheet
    put16(d, 0x0DBB); // build
    put16(d, 0x07CC); // year
    put32(d, 0);
    put32(d, 0x00000006); // lowest version that can read every record: BIFF8
    return d;
}

QByteArray font()
{
    QByteArray d;
    put16(d, 220); // 11 pt in twips
    put16(d, 0);
    put16(d, 0x7FFF); // automatic colour
    put16(d, 400);    // normal weight
    put16(d, 0);
    put8(d, 0);
    put8(d, 0);
    put8(d, 0x86); // GB2312 character set
    put8(d, 0);
    d.append(shortString(QStringLiteral("宋体")));
    return d;
}

QByteArray xf(bool style, quint16 format)
{
    QByteArray d;
    put16(d, 0);                           // font 0
    put16(d, format);                      // number format
    put16(d, style ? 0xFFF5 : 0x0001);     // locked; a style XF, or a cell XF of style 0
    put8(d, 0x20);                         // general horizontal, bottom vertical alignment
    put8(d, 0);                            // no rotation
    put8(d, 0);                            // no indent
    put8(d, style ? 0x00 : (0xF8 | 0x04)); // which attributes the cell XF sets itself
    put32(d, 0);                           // no borders
    put32(d, 0);
    put16(d, 0x20C0); // pattern colours: automatic
    return d;
}

// Writes the shared string table into out as one SST record plus CONTINUE records, and
// returns for every string its offset from the start of out and from its record's start.
struct SstPosition {
    qsizetype absolute;
    quint16 inRecord;
};

class ContinuedRecord {
public:
    ContinuedRecord(QByteArray &out, quint16 type) : m_out(out) { startRecord(type); }
    void finish() { closeRecord(); }
    int space() const { return kMaxRecordData - m_len; }
    void continueRecord()
    {
        closeRecord();
        startRecord(kContinue);
    }
    QByteArray &data() { return m_out; }
    void grew(int n) { m_len += n; }
    qsizetype recordStart() const { return m_start; }

private:
    void startRecord(quint16 type)
    {
        m_start = m_out.size();
        put16(m_out, type);
        put16(m_out, 0);
        m_len = 0;
    }
    void closeRecord() { set16(m_out, m_start + 2, quint16(m_len)); }
    QByteArray &m_out;
    qsizetype m_start = 0;
    int m_len = 0;
};

std::vector<SstPosition> writeSst(QByteArray &out, qsizetype base, const TByteStrings &strings,
                                  quint32 total)
{
    std::vector<SstPosition> positions;
    positions.reserve(size_t(strings.count()));
    ContinuedRecord rec(out, kSst);
    put32(out, total);
    put32(out, quint32(strings.count()));
    rec.grew(8);
    for (quint32 i = 0; i < quint32(strings.count()); ++i) {
        const std::string_view s = strings.at(i); // length, option byte, characters
        const char option = s[2];
        const int charSize = option ? 2 : 1;
        // A string's length and option byte never split; start it in a new record when they
        // (with its first character) do not fit.
        if (rec.space() < 3 + charSize)
            rec.continueRecord();
        positions.push_back({out.size() - base, quint16(out.size() - rec.recordStart())});
        out.append(s.data(), 3);
        rec.grew(3);
        qsizetype done = 3;
        while (done < qsizetype(s.size())) {
            const qsizetype n =
                std::min<qsizetype>(qsizetype(s.size()) - done, rec.space() / charSize * charSize);
            if (n == 0) {
                // The rest goes on in a CONTINUE record that starts with the option byte.
                rec.continueRecord();
                put8(out, quint8(option));
                rec.grew(1);
                continue;
            }
            out.append(s.data() + done, n);
            rec.grew(int(n));
            done += n;
        }
    }
    rec.finish();
    return positions;
}

} // namespace

TXlsWriter::TXlsWriter() = default;

void TXlsWriter::addSheet(const QString &name, const QList<int> &columnWidthsPx)
{
    Sheet s;
    // Sheet names: at most 31 characters, none of : \ / ? * [ ].
    QString n = name.left(31);
    for (QChar &c : n)
        if (QStringLiteral(":\\/?*[]").contains(c))
            c = u'_';
    s.name = n.isEmpty() ? QStringLiteral("Sheet%1").arg(m_sheets.size() + 1) : n;
    s.widthsPx = columnWidthsPx.mid(0, kMaxColumns);
    m_sheets.push_back(std::move(s));
}

namespace {
// A hash for short byte strings (cell texts), eight bytes a step.
quint32 hashBytes(std::string_view b)
{
    const char *p = b.data();
    size_t n = b.size();
    quint64 h = 0x9E3779B97F4A7C15ull ^ n;
    for (; n >= 8; p += 8, n -= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    quint64 w = 0;
    for (size_t i = 0; i < n; ++i)
        w |= quint64(uchar(p[i])) << (8 * i);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    h *= 0xFF51AFD7ED558CCDull;
    return quint32(h >> 32);
}
} // namespace

quint32 TByteStrings::intern(std::string_view bytes, bool *added)
{
    if ((m_entries.size() + 1) * 2 > m_slots.size())
        rehash(std::max<size_t>(4096, m_slots.size() * 2));
    const quint32 hash = hashBytes(bytes);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const quint32 slot = m_slots[i];
        if (slot == 0) {
            m_slots[i] = quint32(m_entries.size() + 1);
            m_entries.push_back({m_pool.size(), quint32(bytes.size()), hash});
            m_pool.append(bytes);
            if (added)
                *added = true;
            return quint32(m_entries.size() - 1);
        }
        const Entry &e = m_entries[slot - 1];
        if (e.hash == hash && e.size == bytes.size() &&
            std::string_view(m_pool.data() + e.offset, e.size) == bytes) {
            if (added)
                *added = false;
            return slot - 1;
        }
    }
}

void TByteStrings::rehash(size_t slotCount)
{
    m_slots.assign(slotCount, 0);
    const size_t mask = slotCount - 1;
    for (size_t e = 0; e < m_entries.size(); ++e) {
        size_t i = m_entries[e].hash & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = quint32(e + 1);
    }
}

quint32 TXlsWriter::addString(QStringView text)
{
    if (text.isEmpty())
        return kBlank;
    // Excel's own limit for a cell's text.
    if (text.size() > 32767)
        text = text.left(32767);
    const qsizetype n = text.size();
    const char16_t *chars = text.utf16();
    const bool wide = std::any_of(chars, chars + n, [](char16_t c) { return c >= 0x100; });
    // Stored as the string table holds it: 16-bit length, option byte, then the characters,
    // one byte each when every one fits, else UTF-16.
    m_scratch.resize(size_t(3 + n * (wide ? 2 : 1)));
    char *p = m_scratch.data();
    qToLittleEndian(quint16(n), p);
    p[2] = wide ? 1 : 0;
    if (wide)
        qToLittleEndian<quint16>(chars, n, p + 3);
    else
        for (qsizetype i = 0; i < n; ++i)
            p[3 + i] = char(chars[i]);
    return m_strings.intern(m_scratch);
}

void TXlsWriter::addRow(const QStringList &cells)
{
    if (m_sheets.empty())
        throw std::logic_error("TXlsWriter: no sheet");
    if (m_sheets.back().rows >= kMaxRows)
        throw std::length_error("TXlsWriter: the sheet is full");
    const int n = int(std::min<qsizetype>(cells.size(), kMaxColumns));
    quint32 index[kMaxColumns];
    for (int c = 0; c < n; ++c)
        index[c] = addString(cells.at(c));
    addRow(index, n);
}

void TXlsWriter::addRow(const quint32 *cells, int count)
{
    if (m_sheets.empty())
        throw std::logic_error("TXlsWriter: no sheet");
    Sheet &sheet = m_sheets.back();
    if (sheet.rows >= kMaxRows)
        throw std::length_error("TXlsWriter: the sheet is full");
    const int n = std::min(count, kMaxColumns);
    // The row's LABELSST (14 bytes) and BLANK (10 bytes) records, written in place.
    QByteArray &out = sheet.cells;
    const qsizetype at = out.size();
    out.resize(at + qsizetype(n) * 14);
    char *const begin = out.data() + at;
    char *p = begin;
    const quint16 row = quint16(sheet.rows);
    for (int c = 0; c < n; ++c) {
        const bool blank = cells[c] == kBlank;
        qToLittleEndian(quint16(blank ? kBlank16 : kLabelSst), p);
        qToLittleEndian(quint16(blank ? 6 : 10), p + 2);
        qToLittleEndian(row, p + 4);
        qToLittleEndian(quint16(c), p + 6);
        qToLittleEndian(kTextXf, p + 8);
        if (blank) {
            p += 10;
        } else {
            qToLittleEndian(cells[c], p + 10);
            p += 14;
            ++m_sstTotal;
        }
    }
    out.resize(at + (p - begin));
    sheet.columns = std::max(sheet.columns, n);
    ++sheet.rows;
}

void TXlsWriter::addCells(const QVariantList &cells)
{
    if (m_sheets.empty())
        throw std::logic_error("TXlsWriter: no sheet");
    if (m_sheets.back().rows >= kMaxRows)
        throw std::length_error("TXlsWriter: the sheet is full");
    const int n = int(std::min<qsizetype>(cells.size(), kMaxColumns));
    // Texts first: adding a string does not touch the sheet's records.
    quint32 index[kMaxColumns];
    bool number[kMaxColumns];
    for (int c = 0; c < n; ++c) {
        const QVariant &v = cells.at(c);
        const int type = v.typeId();
        number[c] = type == QMetaType::Double || type == QMetaType::Float ||
                    type == QMetaType::Int || type == QMetaType::LongLong ||
                    type == QMetaType::UInt || type == QMetaType::ULongLong;
        index[c] = number[c] ? kBlank : addString(v.toString());
    }
    Sheet &sheet = m_sheets.back();
    QByteArray &out = sheet.cells;
    const quint16 row = quint16(sheet.rows);
    for (int c = 0; c < n; ++c) {
        if (number[c]) {
            put16(out, kNumber);
            put16(out, 14);
            put16(out, row);
            put16(out, quint16(c));
            put16(out, kGeneralXf);
            const double d = cells.at(c).toDouble();
            quint64 bits;
            std::memcpy(&bits, &d, sizeof bits);
            char b[8];
            qToLittleEndian(bits, b);
            out.append(b, 8);
        } else if (index[c] == kBlank) {
            put16(out, kBlank16);
            put16(out, 6);
            put16(out, row);
            put16(out, quint16(c));
            put16(out, kTextXf);
        } else {
            put16(out, kLabelSst);
            put16(out, 10);
            put16(out, row);
            put16(out, quint16(c));
            put16(out, kTextXf);
            put32(out, index[c]);
            ++m_sstTotal;
        }
    }
    sheet.columns = std::max(sheet.columns, n);
    ++sheet.rows;
}

int TXlsWriter::rowCount() const
{
    return m_sheets.empty() ? 0 : m_sheets.back().rows;
}

QByteArray TXlsWriter::workbookStream() const
{
    QList<QByteArray> parts;
    appendWorkbookStream(parts);
    return parts.join();
}

void TXlsWriter::appendWorkbookStream(QList<QByteArray> &parts) const
{
    static const std::vector<Sheet> kEmptyBook = {Sheet{QStringLiteral("Sheet1"), {}, {}, 0, 0}};
    const std::vector<Sheet> &sheets = m_sheets.empty() ? kEmptyBook : m_sheets;

    // Small records go into out; each sheet's cells are a piece of their own, shared.
    QByteArray out = parts.isEmpty() ? QByteArray() : parts.takeLast();
    qsizetype done = 0; // bytes in parts before out
    for (const QByteArray &p : parts)
        done += p.size();
    const qsizetype start = done + out.size(); // where the stream starts
    const auto streamPos = [&] { return done + out.size() - start; };
    out.reserve(out.size() + m_strings.bytes() + m_strings.count() / 2 + 65536);
    const qsizetype globalsPiece = parts.size();
    record(out, kBof, bof(0x0005));
    {
        QByteArray d;
        put16(d, 1200); // the strings are UTF-16
        record(out, kCodepage, d);
    }
    {
        QByteArray d;
        put16(d, 0);
        put16(d, 0);
        put16(d, 0x3A98);
        put16(d, 0x2328);
        put16(d, 0x0038); // horizontal and vertical scroll bars, sheet tabs
        put16(d, 0);      // first sheet active
        put16(d, 0);
        put16(d, 1); // one sheet selected
        put16(d, 0x0258);
        record(out, kWindow1, d);
    }
    // Font index 4 does not exist in BIFF; four fonts make indexes 0 to 3.
    for (int i = 0; i < 4; ++i)
        record(out, kFont, font());
    for (int i = 0; i < 15; ++i)
        record(out, kXf, xf(true, 0));
    record(out, kXf, xf(false, 0));           // 15: the default cell format
    record(out, kXf, xf(false, kTextFormat)); // 16: text
    {
        QByteArray d;
        put16(d, 0x8000); // built-in style of XF 0
        put8(d, 0);       // "Normal"
        put8(d, 0xFF);
        record(out, kStyle, d);
    }
    std::vector<qsizetype> sheetOffsetAt;
    for (const Sheet &s : sheets) {
        QByteArray d;
        put32(d, 0); // stream position of the sheet's BOF, set below
        put16(d, 0); // visible worksheet
        d.append(shortString(s.name));
        sheetOffsetAt.push_back(out.size() + 4); // in the globals piece
        record(out, kBoundSheet, d);
    }
    const std::vector<SstPosition> sst = writeSst(out, start - done, m_strings, m_sstTotal);
    {
        // Index into the string table: the first string of every bucket.
        const quint16 perBucket = quint16(std::max<qsizetype>(8, (m_strings.count() + 127) / 128));
        QByteArray d;
        put16(d, perBucket);
        for (size_t i = 0; i < sst.size(); i += perBucket) {
            put32(d, quint32(sst[i].absolute));
            put16(d, sst[i].inRecord);
            put16(d, 0);
        }
        record(out, kExtSst, d);
    }
    record(out, kEof, {});

    for (size_t i = 0; i < sheets.size(); ++i) {
        const Sheet &s = sheets[i];
        set32(parts.size() > globalsPiece ? parts[globalsPiece] : out, sheetOffsetAt[i],
              quint32(streamPos()));
        record(out, kBof, bof(0x0010));
        for (int c = 0; c < s.widthsPx.size(); ++c) {
            QByteArray d;
            put16(d, quint16(c));
            put16(d, quint16(c));
            // Width in 1/256 of a digit's width; a digit is about 7 screen pixels.
            put16(d, quint16(std::clamp(s.widthsPx.at(c) * 256 / 7 + 256, 256, 255 * 256)));
            put16(d, kTextXf);
            put16(d, 0);
            put16(d, 0);
            record(out, kColInfo, d);
        }
        {
            QByteArray d;
            put32(d, 0);
            put32(d, quint32(s.rows));
            put16(d, 0);
            put16(d, quint16(s.columns));
            put16(d, 0);
            record(out, kDimensions, d);
        }
        parts.append(out);
        parts.append(s.cells);
        done += out.size() + s.cells.size();
        out = QByteArray();
        {
            QByteArray d;
            // Grid lines, headers, zeros, automatic grid colour, outline symbols; the first
            // sheet selected and shown.
            put16(d, i == 0 ? 0x06B6 : 0x00B6);
            put16(d, 0);
            put16(d, 0);
            put16(d, 0x0040);
            put16(d, 0);
            put16(d, 0);
            put16(d, 0);
            put32(d, 0);
            record(out, kWindow2, d);
        }
        record(out, kEof, {});
    }
    parts.append(out);
}

QByteArray TXlsWriter::toFile() const
{
    return fileParts().join();
}

QList<QByteArray> TXlsWriter::fileParts() const
{
    // The header's room in front of the stream; the container's tables go behind it.
    QList<QByteArray> parts{QByteArray(512, '\0')};
    appendWorkbookStream(parts);
    wrapInCompoundFile(parts);
    return parts;
}

void TXlsWriter::reserve(int rows, int columns)
{
    if (!m_sheets.empty())
        m_sheets.back().cells.reserve(qsizetype(rows) * std::min(columns, kMaxColumns) * 14);
}

quint32 TXlsWriter::addLatin1(std::string_view text)
{
    if (text.empty())
        return kBlank;
    const size_t n = std::min<size_t>(text.size(), 32767);
    m_scratch.resize(3 + n);
    qToLittleEndian(quint16(n), m_scratch.data());
    m_scratch[2] = 0;
    std::memcpy(m_scratch.data() + 3, text.data(), n);
    return m_strings.intern(m_scratch);
}

// ---------------------------------------------------------------- compound file

namespace {
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kSector = 512;
constexpr int kIdsPerSector = kSector / 4;
constexpr int kHeaderDifat = 109;

QByteArray directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start,
                          quint32 size)
{
    QByteArray e;
    if (name.isEmpty()) {
        e.fill('\0', 64);
        put16(e, 0);
    } else {
        for (QChar c : name)
            put16(e, c.unicode());
        put16(e, 0);
        e.append(QByteArray(64 - e.size(), '\0'));
        put16(e, quint16((name.size() + 1) * 2));
    }
    put8(e, type);
    put8(e, type == 0 ? 0 : 1); // black
    put32(e, kNoStream);        // left sibling
    put32(e, kNoStream);        // right sibling
    put32(e, child);
    e.append(QByteArray(16, '\0')); // CLSID
    put32(e, 0);                    // state bits
    e.append(QByteArray(16, '\0')); // creation and modification times
    put32(e, start);
    put32(e, size);
    put32(e, 0);
    return e;
}
} // namespace

QByteArray compoundFileWithWorkbook(const QByteArray &workbook)
{
    QList<QByteArray> parts{QByteArray(512, '\0') + workbook};
    wrapInCompoundFile(parts);
    return parts.join();
}

void wrapInCompoundFile(QList<QByteArray> &parts)
{
    qsizetype total = 0;
    for (const QByteArray &p : parts)
        total += p.size();
    QByteArray out; // what follows the stream
    // A stream below 4096 bytes would belong in the mini stream; padding it keeps one layout.
    if (total - kSector < 4096)
        out.append(4096 - (total - kSector), '\0');
    const qsizetype workbookSize = total + out.size() - kSector;
    const quint32 dataSectors = quint32((workbookSize + kSector - 1) / kSector);
    // Sectors: workbook, one directory sector, FAT sectors, DIFAT sectors.
    quint32 fat = 1, difat = 0;
    for (;;) {
        difat =
            fat > kHeaderDifat ? (fat - kHeaderDifat + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
        if (quint64(fat) * kIdsPerSector >= quint64(dataSectors) + 1 + fat + difat)
            break;
        ++fat;
    }
    const quint32 dirSector = dataSectors;
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + fat;

    out.reserve(qsizetype(kSector) * (1 + 1 + fat + difat) + out.size());
    // Header.
    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    put16(header, 0x003E);
    put16(header, 0x0003);
    put16(header, 0xFFFE);
    put16(header, 9); // 512-byte sectors
    put16(header, 6); // 64-byte mini sectors
    header.append(QByteArray(6, '\0'));
    put32(header, 0); // directory sectors (version 3: 0)
    put32(header, fat);
    put32(header, dirSector);
    put32(header, 0);
    put32(header, 4096);
    put32(header, kEndOfChain); // no mini FAT
    put32(header, 0);
    put32(header, difat ? firstDifat : kEndOfChain);
    put32(header, difat);
    for (quint32 i = 0; i < kHeaderDifat; ++i)
        put32(header, i < fat ? firstFat + i : kFreeSect);
    std::memcpy(parts[0].data(), header.constData(), kSector);

    out.append(qsizetype(dataSectors) * kSector - workbookSize, '\0'); // to a whole sector

    QByteArray dir;
    dir.append(directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0));
    dir.append(directoryEntry(QStringLiteral("Workbook"), 2, kNoStream, 0, quint32(workbookSize)));
    dir.append(directoryEntry({}, 0, kNoStream, 0, 0));
    dir.append(directoryEntry({}, 0, kNoStream, 0, 0));
    out.append(dir);

    const qsizetype tableAt = out.size();
    out.resize(tableAt + qsizetype(fat) * kSector);
    char *table = out.data() + tableAt;
    quint32 k = 0;
    for (quint32 i = 0; i < dataSectors; ++i)
        qToLittleEndian(i + 1 < dataSectors ? i + 1 : kEndOfChain, table + 4 * k++);
    qToLittleEndian(kEndOfChain, table + 4 * k++); // directory
    for (quint32 i = 0; i < fat; ++i)
        qToLittleEndian(kFatSect, table + 4 * k++);
    for (quint32 i = 0; i < difat; ++i)
        qToLittleEndian(kDifSect, table + 4 * k++);
    while (k < fat * kIdsPerSector)
        qToLittleEndian(kFreeSect, table + 4 * k++);

    // FAT sector numbers beyond the header's 109, 127 per DIFAT sector plus a link.
    for (quint32 d = 0; d < difat; ++d) {
        for (quint32 j = 0; j < kIdsPerSector - 1; ++j) {
            const quint32 i = kHeaderDifat + d * (kIdsPerSector - 1) + j;
            put32(out, i < fat ? firstFat + i : kFreeSect);
        }
        put32(out, d + 1 < difat ? firstDifat + d + 1 : kEndOfChain);
    }
    parts.append(out);
}
