// Build step: paints the program's pictures from pictures.txt (simple drawings of the listed
// sizes), writes the export sound, and the resource collection file that names them all.
//   studio_resource_painter <pictures.txt> <style sheet> <output folder>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTextStream>
#include <QtEndian>
#include <cmath>
#include <cstdio>

namespace {

// One colour per picture name, so neighbouring pictures are told apart.
QColor baseColour(const QString& name) {
    if (name.startsWith("export")) return QColor(255, 210, 0);
    const uint hash = qHash(name);
    return QColor::fromHsv(int(hash % 360), 120, 220);
}

// The state members differ as people would expect: h lighter, p darker, d grey.
QColor stateColour(const QColor& base, QChar state) {
    if (state == 'h') return base.lighter(130);
    if (state == 'p') return base.darker(140);
    if (state == 'd') return QColor(110, 110, 110);
    return base;
}

QImage paint(const QSize& size, const QColor& colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colour, 1));
    painter.setBrush(colour.darker(250));
    painter.drawRoundedRect(frame, 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const qreal side = std::min(size.width(), size.height()) * 0.5;
    painter.drawEllipse(frame.center(), side / 2, side / 2);
    return image;
}

bool writeWav(const QString& path) {
    const int rate = 44100;
    const int frames = rate / 4;
    QByteArray data;
    data.resize(frames * 4);
    auto* samples = reinterpret_cast<qint16*>(data.data());
    for (int i = 0; i < frames; ++i) {
        const double fade = 1.0 - double(i) / frames;
        const qint16 value = qint16(8000 * fade * std::sin(2 * M_PI * 880 * i / rate));
        samples[2 * i] = qToLittleEndian(value);
        samples[2 * i + 1] = qToLittleEndian(value);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    auto u32 = [&](quint32 v) { v = qToLittleEndian(v); file.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { v = qToLittleEndian(v); file.write(reinterpret_cast<const char*>(&v), 2); };
    file.write("RIFF");
    u32(36 + data.size());
    file.write("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    file.write("data");
    u32(data.size());
    file.write(data);
    return file.error() == QFile::NoError;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: studio_resource_painter <pictures.txt> <style sheet> <output folder>\n");
        return 1;
    }
    QFile list(argv[1]);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[3]));
    QMap<QString, QStringList> entries;  // prefix -> "<file alias=...>path</file>"
    auto add = [&](const QString& prefix, const QString& alias, const QString& file) {
        entries[prefix] << QString("    <file alias=\"%1\">%2</file>").arg(alias, file);
    };
    auto fail = [](const QString& what) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(what));
        return 1;
    };

    QTextStream lines(&list);
    while (!lines.atEnd()) {
        const QString line = lines.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        if (f.size() != 4) {
            std::fprintf(stderr, "bad line: %s\n", qPrintable(line));
            return 1;
        }
        const QString prefix = f[0];
        const QString name = f[1];
        const QStringList dims = f[2].split('x');
        const QSize size(dims.value(0).toInt(), dims.value(1).toInt());
        const QString kind = f[3];
        const QString folder = prefix.mid(1);

        QString states;
        if (kind == "family") states = QStringLiteral(" hpd");
        else if (kind == "hp") states = QStringLiteral(" hp");
        else if (kind == "png") states = QStringLiteral(" ");

        if (!states.isEmpty()) {
            for (QChar state : states) {
                const QString alias = state == ' ' ? name : name + state;
                const QString file = folder + "/" + (alias.endsWith(".png") ? alias : alias + ".png");
                out.mkpath(QFileInfo(out.filePath(file)).path());
                if (!paint(size, stateColour(baseColour(name), state)).save(out.filePath(file), "PNG"))
                    return fail(file);
                add(prefix, alias, file);
            }
        } else if (kind == "ico") {
            const QString file = folder + "/" + name + ".ico";
            out.mkpath(folder);
            QImageWriter writer(out.filePath(file), "ico");
            if (!writer.write(paint(size, baseColour(name)))) return fail(file);
            add(prefix, name, file);
        } else if (kind == "wav") {
            const QString file = folder + "/" + name;
            out.mkpath(folder);
            if (!writeWav(out.filePath(file))) return fail(file);
            add(prefix, name, file);
        } else if (kind == "gif") {
            // Animated by the build with ffmpeg beside this step.
            add(prefix, name, folder + "/" + name + ".gif");
        } else {
            std::fprintf(stderr, "unknown kind: %s\n", qPrintable(kind));
            return 1;
        }
    }

    add("/style", "default", QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath());

    QFile qrc(out.filePath("studio.qrc"));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return fail(qrc.fileName());
    QTextStream text(&qrc);
    text << "<RCC>\n";
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        text << "  <qresource prefix=\"" << it.key() << "\">\n" << it.value().join('\n') << "\n  </qresource>\n";
    text << "</RCC>\n";
    return 0;
}
