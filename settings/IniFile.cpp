#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <filesystem>
#include <system_error>

namespace glimmer::settings {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool PrepareIniFile(const QString& filePath) {
    const std::filesystem::path path = QFile::encodeName(filePath).toStdString();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // Append never truncates: a copy started at the same moment may just
        // have created and filled the file.
        QFile file(filePath);
        if (!file.open(QIODevice::Append)) return false;
        file.close();
    }
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) return false;
    if ((status.permissions() & std::filesystem::perms::owner_write) ==
        std::filesystem::perms::none) {
        std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ec);
        if (ec) return false;
    }
    return true;
}

QString DecodeIniText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    // Not UTF-8, so written by an earlier Windows installation in its ANSI
    // code page. Qt reaches Windows-1252 through ICU only; a Qt built
    // without ICU gets Latin-1, which differs in 0x80-0x9F alone.
    QStringDecoder ansi("windows-1252");
    if (ansi.isValid()) return ansi(bytes);
    return QString::fromLatin1(bytes);
}

std::optional<QString> ReadIniText(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return DecodeIniText(bytes);
}

// A line ends at CR LF or at a lone CR; a lone LF stays inside its line.
QStringList SplitIniLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype cr = text.indexOf(u'\r', start);
        if (cr < 0) {
            lines.append(text.mid(start));
            break;
        }
        lines.append(text.mid(start, cr - start));
        start = cr + 1;
        if (start < text.size() && text.at(start) == u'\n') ++start;
    }
    return lines;
}

QString NormaliseIniText(QString text) {
    text.remove(0, 1);  // the CR of the CR LF put in front to find a first-line header
    const QString three = kCrLf + kCrLf + kCrLf;
    const QString two = kCrLf + kCrLf;
    while (text.contains(three)) text.replace(three, two);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= 13) --end;
    qsizetype begin = 0;
    while (begin < end && text.at(begin).unicode() <= 13) ++begin;
    return text.mid(begin, end - begin);
}

// The first '[' at or after from that begins a line (after CR LF or a lone
// CR, as SplitIniLines cuts lines), else the closing "[]" of w. A '[' inside
// a value is no boundary: the keys below it stay in their section.
qsizetype NextSectionBoundary(const QString& w, qsizetype from) {
    for (qsizetype at = w.indexOf(u'[', from); at >= 0; at = w.indexOf(u'[', at + 1)) {
        if (at == 0 || at + 2 == w.size()) return at;
        const QChar before = w.at(at - 1);
        if (before == u'\r' || (before == u'\n' && at >= 2 && w.at(at - 2) == u'\r')) return at;
    }
    return w.size() - 2;
}

}  // namespace

std::optional<QString> ReadIniValue(const QString& filePath, const QString& section,
                                    const QString& key, const QString& defaultText) {
    if (!PrepareIniFile(filePath)) return std::nullopt;
    const std::optional<QString> text = ReadIniText(filePath);
    if (!text) return std::nullopt;

    const QString header = u'[' + section + u']';
    const QString prefix = key + u'=';
    bool inSection = false;
    for (const QString& line : SplitIniLines(*text)) {
        const bool boundary = line.startsWith(u'[');
        if (boundary) inSection = false;
        if (line.compare(header, Qt::CaseInsensitive) == 0) inSection = true;
        if (!boundary && inSection && line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    }
    return defaultText;
}

bool WriteIniValue(const QString& filePath, const QString& section, const QString& key,
                   const QString& value) {
    // Linux names may hold line breaks; written out they would split the
    // key line and leave a stray line behind for good.
    for (const QString* text : {&section, &key, &value})
        if (text->contains(u'\r') || text->contains(u'\n')) return false;
    if (!PrepareIniFile(filePath)) return false;
    const std::optional<QString> text = ReadIniText(filePath);
    if (!text) return false;

    // The leading CR LF lets a header on the first line be found like any
    // other; the trailing "[]" puts a section boundary after the last section.
    // Searches are case-insensitive on W itself, so positions found are
    // positions in W even where lower-casing would change a text's length.
    const QString w = kCrLf + *text + QStringLiteral("[]");
    const QString body = w.chopped(2);
    const QString keyLine = key + u'=' + value;
    const QString headerPattern = kCrLf + u'[' + section + u']' + u'\r';

    QString result;
    const qsizetype header = w.indexOf(headerPattern, 0, Qt::CaseInsensitive);
    if (header < 0) {
        result = body + kCrLf + kCrLf + u'[' + section + u']' + kCrLf + keyLine;
    } else {
        qsizetype sectionStart = header + headerPattern.size();
        if (sectionStart < w.size() && w.at(sectionStart) == u'\n') ++sectionStart;
        const qsizetype boundary = NextSectionBoundary(w, sectionStart);
        const qsizetype found = w.indexOf(u'\n' + key + u'=', header, Qt::CaseInsensitive);
        if (found < 0 || found > boundary) {
            result = body;
            result.insert(sectionStart, keyLine + kCrLf);
        } else {
            const qsizetype lineStart = found + 1;
            qsizetype lineEnd = body.indexOf(u'\r', lineStart);
            if (lineEnd < 0) lineEnd = body.size();
            result = body;
            result.replace(lineStart, lineEnd - lineStart, keyLine);
        }
    }

    const QByteArray bytes = (NormaliseIniText(result) + kCrLf).toUtf8();
    QSaveFile file(filePath);
    // A folder that refuses new files (a read-only folder holding a writable
    // settings.ini) still gets its settings saved, only without the
    // protection of the temporary file.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace glimmer::settings
