#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace kadmo {

namespace {

// Windows-1252 for 0x80..0x9F; the five holes map to the C1 control of the same
// number, as the Windows conversion does. The rest of the range is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decodeCp1252(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

struct Line {
    QString text; // without its line end
    QString eol;  // "\r\n", "\n" or empty for a last line without one
};

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;  // section or key name as spelled in the file (trimmed)
    QString value; // key lines only (trimmed)
};

Parsed parse(const QString& text)
{
    Parsed p;
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return p;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
        if (close > 0) {
            p.kind = Kind::Section;
            p.name = t.mid(1, close - 1).trimmed();
        }
        return p;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return p;
    const QString key = t.left(eq).trimmed();
    if (key.isEmpty())
        return p;
    p.kind = Kind::Key;
    p.name = key;
    p.value = t.mid(eq + 1).trimmed();
    return p;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The whole file as lines. Lines before any section, lines without '=' and garbage
// are kept as they are so a rewrite loses nothing.
struct Document {
    QList<Line> lines;
    bool bom = false;
    QString newLine = QStringLiteral("\r\n"); // what the file already uses, CRLF for a new one
    // Why the file is not a settings file (mostly binary data, or text without a single
    // section header): it reads as empty and is never rewritten. Empty for a settings file.
    QString notSettings;

    static Document load(const QString& fileName)
    {
        Document doc;
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly))
            return doc;
        QByteArray bytes = f.readAll();
        // A stray byte of garbage in a line is a settings file with a bad line (kept as it
        // is); a file full of them is something else.
        if (bytes.count('\0') * 10 > bytes.size()) {
            doc.notSettings = QStringLiteral("contiene datos binarios");
            return doc;
        }
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            doc.bom = true;
            bytes.remove(0, 3);
        }
        // Decided line by line: a hand edit in another encoding, or a line of garbage,
        // does not turn the rest of a UTF-8 file into nonsense.
        bool eolSeen = false;
        qsizetype start = 0;
        while (start < bytes.size()) {
            const qsizetype nl = bytes.indexOf('\n', start);
            const qsizetype end = nl < 0 ? bytes.size() : nl;
            const bool crlf = nl > start && bytes.at(nl - 1) == '\r';
            const QByteArray raw = bytes.mid(start, end - start - (crlf ? 1 : 0));
            Line line;
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            line.text = utf8.decode(raw);
            if (utf8.hasError())
                line.text = decodeCp1252(raw);
            if (nl >= 0) {
                line.eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
                if (!eolSeen) {
                    doc.newLine = line.eol;
                    eolSeen = true;
                }
            }
            doc.lines.append(line);
            start = end + 1;
        }
        doc.classify();
        return doc;
    }

    // Text with content but no section header is some other file: the profile functions would
    // read nothing from it, and writing a key would add a section to someone else's file.
    void classify()
    {
        bool content = false;
        for (const Line& l : lines) {
            const QString t = l.text.trimmed();
            if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
                continue;
            if (parse(l.text).kind == Kind::Section)
                return;
            content = true;
        }
        if (content)
            notSettings = QStringLiteral("no tiene ninguna sección");
    }

    // Index of the first header of `section`, or -1.
    qsizetype findSection(const QString& section) const
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const Parsed p = parse(lines[i].text);
            if (p.kind == Kind::Section && sameName(p.name, section))
                return i;
        }
        return -1;
    }

    // One past the last line belonging to the section whose header is at `header`.
    qsizetype sectionEnd(qsizetype header) const
    {
        for (qsizetype i = header + 1; i < lines.size(); ++i) {
            if (parse(lines[i].text).kind == Kind::Section)
                return i;
        }
        return lines.size();
    }

    qsizetype findKey(qsizetype header, const QString& key) const
    {
        const qsizetype end = sectionEnd(header);
        for (qsizetype i = header + 1; i < end; ++i) {
            const Parsed p = parse(lines[i].text);
            if (p.kind == Kind::Key && sameName(p.name, key))
                return i;
        }
        return -1;
    }

    void insertLine(qsizetype at, const QString& text)
    {
        // The line before may be the last one of the file without a line end.
        if (at > 0 && lines[at - 1].eol.isEmpty())
            lines[at - 1].eol = newLine;
        lines.insert(at, Line{text, newLine});
    }

    QByteArray toBytes() const
    {
        QString text;
        for (const Line& l : lines) {
            text += l.text;
            text += l.eol;
        }
        QByteArray out = text.toUtf8();
        if (bom)
            out.prepend("\xEF\xBB\xBF");
        return out;
    }
};

// What the readers ask, answered without walking the lines again: the first header of each
// section and the first value of each key in it (names folded to lower case).
struct Index {
    QStringList sections;                           // in file order, first spelling
    QHash<QString, QStringList> keys;               // section -> keys in file order
    QHash<QString, QHash<QString, QString>> values; // section -> key -> value

    static Index of(const Document& doc)
    {
        Index ix;
        if (!doc.notSettings.isEmpty())
            return ix;
        QString current;
        bool inFirst = false; // only the first copy of a section counts
        for (const Line& l : doc.lines) {
            const Parsed p = parse(l.text);
            if (p.kind == Kind::Section) {
                current = p.name.toLower();
                inFirst = !ix.values.contains(current);
                if (inFirst) {
                    ix.sections.append(p.name);
                    ix.values.insert(current, {});
                    ix.keys.insert(current, {});
                }
            } else if (p.kind == Kind::Key && inFirst) {
                QHash<QString, QString>& v = ix.values[current];
                const QString k = p.name.toLower();
                if (!v.contains(k)) {
                    v.insert(k, p.value);
                    ix.keys[current].append(p.name);
                }
            }
        }
        return ix;
    }
};

// The file as last read, kept while it has not changed: a large settings file is not parsed
// again at every read, and a change by another program or object (a new size, time stamp or
// inode: the writers here rename a new file over the old) is seen at the next read.
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> stampOf(const QString& fileName)
{
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return std::nullopt;
    return Stamp{st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                 qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

struct Cached {
    Stamp stamp;
    std::shared_ptr<const Index> index;
};

std::shared_ptr<const Index> indexOf(const QString& fileName)
{
    static QMutex mutex;
    static QHash<QString, Cached> cache;
    const std::optional<Stamp> stamp = stampOf(fileName);
    if (!stamp) {
        static const auto empty = std::make_shared<const Index>();
        return empty;
    }
    {
        QMutexLocker lock(&mutex);
        const auto it = cache.constFind(fileName);
        if (it != cache.constEnd() && it->stamp == *stamp)
            return it->index;
    }
    auto index = std::make_shared<const Index>(Index::of(Document::load(fileName)));
    // Stamped before the read: a change made while reading shows at the next read. The
    // kernel's time stamps are coarse (milliseconds), so a file changed within the last
    // second could change again, keeping its size, under the same stamp: such a reading is
    // not kept.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nowNs = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    QMutexLocker lock(&mutex);
    if (nowNs - std::max(stamp->mtimeNs, stamp->ctimeNs) > 1000000000)
        cache.insert(fileName, Cached{*stamp, index});
    else
        cache.remove(fileName);
    return index;
}

[[noreturn]] void writeFailed(const QString& fileName, const QString& why)
{
    throw std::runtime_error(
        QStringLiteral("No se pudo escribir el archivo de configuración %1: %2").arg(fileName, why).toStdString());
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Writes through a temporary file in the same folder and renames it over the old one,
// so a reader or a crash only ever sees the old file or the new one.
void saveAtomically(const QString& fileName, const QByteArray& bytes, bool ownerOnly)
{
    const QFileInfo info(fileName);
    const QString dir = info.absolutePath();
    if (!QDir().mkpath(dir))
        writeFailed(fileName, QStringLiteral("no se pudo crear la carpeta %1").arg(dir));

    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray tmpl = target + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data()); // created 0600
    if (fd < 0)
        writeFailed(fileName, errnoText());

    auto fail = [&](const QString& why) {
        ::close(fd);
        ::unlink(tmpl.constData());
        writeFailed(fileName, why);
    };

    if (!ownerOnly) {
        struct stat st {};
        mode_t mode;
        if (::stat(target.constData(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd, mode) != 0)
            fail(errnoText());
    }

    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errnoText());
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0)
        fail(errnoText());
    if (::close(fd) != 0) {
        ::unlink(tmpl.constData());
        writeFailed(fileName, errnoText());
    }
    if (::rename(tmpl.constData(), target.constData()) != 0) {
        const QString why = errnoText();
        ::unlink(tmpl.constData());
        writeFailed(fileName, why);
    }
    const int dfd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

bool hasLineBreak(const QString& s) { return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')); }

// A name that could not be read back as written would silently write elsewhere.
void checkNames(const QString& fileName, const QString& section, const QString* key)
{
    const QString s = section.trimmed();
    if (hasLineBreak(s) || s.contains(QLatin1Char(']')) || s.contains(QLatin1Char('[')))
        writeFailed(fileName, QStringLiteral("el nombre de sección «%1» no es válido").arg(section));
    if (key) {
        const QString k = key->trimmed();
        if (k.isEmpty() || hasLineBreak(k) || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char(';'))
            || k.startsWith(QLatin1Char('#')) || k.startsWith(QLatin1Char('[')))
            writeFailed(fileName, QStringLiteral("el nombre de clave «%1» no es válido").arg(*key));
    }
}

Document loadForWriting(const QString& fileName)
{
    Document doc = Document::load(fileName);
    if (!doc.notSettings.isEmpty())
        writeFailed(fileName,
                    QStringLiteral("no es un archivo de configuración (%1); no se modificó").arg(doc.notSettings));
    return doc;
}

} // namespace

IniFile::IniFile(const QString& fileName) : m_fileName(fileName) {}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const auto ix = indexOf(m_fileName);
    const auto sec = ix->values.constFind(section.trimmed().toLower());
    if (sec == ix->values.constEnd())
        return def;
    const auto val = sec->constFind(key.trimmed().toLower());
    return val == sec->constEnd() ? def : *val;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const QString text = readString(section, key);
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const auto ix = indexOf(m_fileName);
    const auto sec = ix->values.constFind(section.trimmed().toLower());
    return sec != ix->values.constEnd() && sec->contains(key.trimmed().toLower());
}

bool IniFile::sectionExists(const QString& section) const
{
    return indexOf(m_fileName)->values.contains(section.trimmed().toLower());
}

QStringList IniFile::sections() const { return indexOf(m_fileName)->sections; }

QStringList IniFile::keys(const QString& section) const
{
    return indexOf(m_fileName)->keys.value(section.trimmed().toLower());
}

QStringList IniFile::sectionLines(const QString& section) const
{
    const Document doc = Document::load(m_fileName);
    QStringList lines;
    if (!doc.notSettings.isEmpty())
        return lines;
    const qsizetype header = doc.findSection(section.trimmed());
    if (header < 0)
        return lines;
    const qsizetype end = doc.sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (parse(doc.lines[i].text).kind == Kind::Key)
            lines.append(doc.lines[i].text.trimmed());
    return lines;
}

QString IniFile::notASettingsFile() const
{
    if (!QFileInfo::exists(m_fileName))
        return QString();
    return Document::load(m_fileName).notSettings;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    checkNames(m_fileName, section, &key);
    // A line break would end the value and start a line of its own: another key or section.
    if (hasLineBreak(value))
        writeFailed(m_fileName, QStringLiteral("el valor de %1 tiene más de una línea").arg(key.trimmed()));

    const QString s = section.trimmed();
    const QString k = key.trimmed();
    Document doc = loadForWriting(m_fileName);
    const qsizetype header = doc.findSection(s);
    if (header < 0) {
        if (!doc.lines.isEmpty() && !doc.lines.last().text.trimmed().isEmpty())
            doc.insertLine(doc.lines.size(), QString());
        doc.insertLine(doc.lines.size(), QLatin1Char('[') + s + QLatin1Char(']'));
        doc.insertLine(doc.lines.size(), k + QLatin1Char('=') + value);
    } else if (const qsizetype at = doc.findKey(header, k); at >= 0) {
        // Keep the key as the file spells it, with its indentation.
        const QString old = doc.lines[at].text;
        qsizetype lead = 0;
        while (lead < old.size() && old.at(lead).isSpace())
            ++lead;
        const qsizetype eq = old.indexOf(QLatin1Char('='));
        doc.lines[at].text = old.left(lead) + old.mid(lead, eq - lead).trimmed() + QLatin1Char('=') + value;
    } else {
        // After the section's last key, so comments that open the next section stay with it.
        qsizetype after = header;
        const qsizetype end = doc.sectionEnd(header);
        for (qsizetype i = header + 1; i < end; ++i) {
            if (parse(doc.lines[i].text).kind == Kind::Key)
                after = i;
        }
        doc.insertLine(after + 1, k + QLatin1Char('=') + value);
    }
    saveAtomically(m_fileName, doc.toBytes(), m_ownerOnly);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    Document doc = loadForWriting(m_fileName);
    const qsizetype header = doc.findSection(section.trimmed());
    if (header < 0)
        return;
    // Every copy of the key in that section goes, or a later copy would surface.
    bool changed = false;
    for (qsizetype at; (at = doc.findKey(header, key.trimmed())) >= 0;) {
        doc.lines.removeAt(at);
        changed = true;
    }
    if (changed)
        saveAtomically(m_fileName, doc.toBytes(), m_ownerOnly);
}

void IniFile::eraseSection(const QString& section)
{
    Document doc = loadForWriting(m_fileName);
    // Every copy of the section goes, or a later copy would surface.
    bool changed = false;
    for (qsizetype header; (header = doc.findSection(section.trimmed())) >= 0;) {
        doc.lines.remove(header, doc.sectionEnd(header) - header);
        changed = true;
    }
    if (changed)
        saveAtomically(m_fileName, doc.toBytes(), m_ownerOnly);
}

} // namespace kadmo
