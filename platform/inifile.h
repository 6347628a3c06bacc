#pragma once
#include <QString>
#include <QStringList>

namespace kadmo {

// A settings file with the semantics of the classic profile functions:
// section and key names compared without regard to case; values raw, single line,
// no quoting or escaping; the file's order, comments and line ends kept; the first
// occurrence of a section or key wins; a missing file reads as empty and writing
// creates it. Every read and every write goes to the file itself, so several objects
// on one file (and other programs) always see each other's changes; what was read is kept
// only while the file's size, time stamps and inode stay the same. Read as UTF-8, falling back to
// Windows-1252 when the bytes are not valid UTF-8.
class IniFile {
public:
    explicit IniFile(const QString& fileName);

    QString fileName() const { return m_fileName; }

    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    int readInteger(const QString& section, const QString& key, int def) const; // def on missing or not a number
    bool readBool(const QString& section, const QString& key, bool def) const;
    bool valueExists(const QString& section, const QString& key) const;
    bool sectionExists(const QString& section) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    // Every entry line of the first copy of the section, as written (blanks around it
    // dropped), in file order, a key repeated included: what a caller that reads the whole
    // line, not its key and value, is given.
    QStringList sectionLines(const QString& section) const;

    // Why the file is not a settings file (binary data, or text without any section), in
    // Spanish; empty for a settings file or a missing one. Such a file reads as empty and
    // the writers below refuse to touch it.
    QString notASettingsFile() const;

    // Throws std::runtime_error when the file cannot be written, or is not a settings file.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);

    // The file is created and rewritten owner-only (it may hold secrets).
    void setOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }

private:
    QString m_fileName;
    bool m_ownerOnly = true;
};

} // namespace kadmo
