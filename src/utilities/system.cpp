/*
 * Writes the machine's video adapters, system version, processor and memory to the log, reading
 * small text files under the two root folders held in the sources. The sources are filled once at
 * construction, either from a GL probe and the Qt screens or by the caller, and the logging
 * methods only read them. File contents pass as trimmed text through shared helpers, and a file
 * that cannot be opened reads as empty text, so its log line is left out or its number becomes 0.
 */
#include "utilities/system.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <algorithm>
#include <sys/utsname.h>

#include "llog/llog.h"

namespace studio {

namespace {

// An unreadable file and an empty one look the same to the caller: both give an empty string.
// Trimming drops the newline that ends such files, which would otherwise end up inside the logged
// ids.
QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The value of "key<blanks>:<value>" lines (cpuinfo, meminfo); the first match wins.
QString fieldOf(const QString& text, const QString& key) {
    for (const QString& line : text.split('\n')) {
        const int colon = line.indexOf(':');
        // A line without a colon gives -1 and one starting with a colon gives 0; neither has a
        // key. Trimming the left part removes the tabs that pad the keys in cpuinfo.
        if (colon > 0 && line.left(colon).trimmed() == key) return line.mid(colon + 1).trimmed();
    }
    return QString();
}

// One graphics card. The ids stay as text with any "0x" prefix, and the memory sizes are the
// driver's figures, logged unconverted.
struct Card {
    int number;
    QString vendor;
    QString device;
    qulonglong dedicated;
    qulonglong shared;
};

// Graphics cards under class/drm: "card<N>" entries with a PCI vendor, by number.
std::vector<Card> cardsUnder(const QString& sysRoot) {
    std::vector<Card> cards;
    const QDir drm(sysRoot + "/class/drm");
    // Anchored at both ends so that connector entries such as "card0-HDMI-A-1" and render nodes
    // such as "renderD128" are not taken for cards.
    static const QRegularExpression name("^card(\\d+)$");
    for (const QString& entry : drm.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QRegularExpressionMatch match = name.match(entry);
        if (!match.hasMatch()) continue;
        const QString device = drm.filePath(entry) + "/device/";
        const QString vendor = readText(device + "vendor");
        if (vendor.isEmpty()) continue;
        // Only drivers that know their memory (amdgpu) report it; others count as 0.
        cards.push_back({match.captured(1).toInt(), vendor, readText(device + "device"),
                         readText(device + "mem_info_vram_total").toULongLong(),
                         readText(device + "mem_info_gtt_total").toULongLong()});
    }
    // Directory order is by name, which would put card10 before card2; the numeric sort restores
    // the card order that the adapter numbering relies on.
    std::sort(cards.begin(), cards.end(), [](const Card& a, const Card& b) { return a.number < b.number; });
    return cards;
}

QString idText(const QString& id) { return id.startsWith("0x") ? id.mid(2) : id; }

}  // namespace

SystemTool::SystemTool() {
    sources_.renderer = glRenderer();
    for (QScreen* screen : QGuiApplication::screens()) sources_.outputs.push_back(screen->geometry());
}

SystemTool::SystemTool(Sources sources) : sources_(std::move(sources)) {}

void SystemTool::logAll() const {
    logAdapters();
    logOSVersion();
    logProcessors();
    logMemory();
}

// Needs a running QGuiApplication, without which no context is tried. Every failed step returns an
// empty string, which logAdapters takes as having no GL renderer.
QString SystemTool::glRenderer() {
    if (QGuiApplication::instance() == nullptr) return QString();
    QOpenGLContext context;
    if (!context.create()) return QString();
    QOffscreenSurface surface;
    // The format comes from the created context, not the requested one, so that the surface is
    // compatible with it and makeCurrent can succeed.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return QString();
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    // The GL string belongs to the context, so it is copied while that context is still current.
    QString renderer = text ? QString::fromUtf8(text) : QString();
    context.doneCurrent();
    return renderer;
}

bool SystemTool::isSoftwareRenderer(const QString& renderer) {
    return renderer.contains("llvmpipe", Qt::CaseInsensitive) || renderer.contains("softpipe", Qt::CaseInsensitive);
}

// The adapter the program draws with comes first and drives the screens. A software renderer
// is skipped but keeps its number; the cards then follow as further adapters.
void SystemTool::logAdapters() const {
    LLOG(INFO) << "Available Video Adapters:";
    const std::vector<Card> cards = cardsUnder(sources_.sysRoot);
    const bool hardware = !sources_.renderer.isEmpty() && !isSoftwareRenderer(sources_.renderer);
    int number = 1;
    size_t next = 0;
    auto logAdapter = [](int n, const QString& name, qulonglong dedicated, qulonglong shared) {
        LLOG(INFO) << "\tAdapter " << n << " name: " << name.toUtf8().left(511).constData();
        LLOG(INFO) << "\t  Dedicated VRAM: " << dedicated;
        LLOG(INFO) << "\t  Shared VRAM: " << shared;
    };
    if (hardware) {
        // The lowest-numbered card lends its memory figures to the renderer's entry. Advancing
        // next here keeps the loop below from listing that card again.
        const Card* card = cards.empty() ? nullptr : &cards[next++];
        logAdapter(number, sources_.renderer, card ? card->dedicated : 0, card ? card->shared : 0);
        logMonitors();
    }
    // With "llvmpipe" and one card, the card is logged as adapter 2 and no adapter 1 appears; with
    // an empty renderer the same card is adapter 1.
    if (!sources_.renderer.isEmpty()) ++number;
    for (; next < cards.size(); ++next, ++number) {
        const Card& card = cards[next];
        logAdapter(number, "PCI device " + idText(card.vendor) + ":" + idText(card.device), card.dedicated,
                   card.shared);
    }
}

void SystemTool::logMonitors() const {
    int m = 1;
    for (const QRect& output : sources_.outputs) {
        LLOG(INFO) << "\t  output " << m++ << ": pos = { " << output.left() << "," << output.top() << " }, size = { "
                   << output.width() << "," << output.height() << "}";
    }
}

// "<distribution> Version: 6.1 Build 0 (revision: 18; 64bit)" from a kernel release "6.1.0-18-amd64".
void SystemTool::logOSVersion() const {
    utsname names{};
    if (uname(&names) != 0) return;
    // The patch and revision groups are optional: "6.8-rc1" still matches, and its missing groups
    // are logged as 0.
    static const QRegularExpression release("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?(?:-(\\d+))?");
    const QRegularExpressionMatch match = release.match(QString::fromLocal8Bit(names.release));
    if (!match.hasMatch()) return;
    const auto number = [&](int i) { return match.captured(i).isEmpty() ? 0 : match.captured(i).toInt(); };
    LLOG(INFO) << QSysInfo::prettyProductName().toUtf8().constData() << " Version: " << number(1) << "." << number(2)
               << " Build " << number(3) << " (revision: " << number(4) << "; " << QSysInfo::WordSize << "bit)";
}

void SystemTool::logProcessors() const {
    const QString cpuinfo = readText(sources_.procRoot + "/cpuinfo");
    if (cpuinfo.isEmpty()) return;
    const QString name = fieldOf(cpuinfo, "model name");
    if (!name.isEmpty()) LLOG(INFO) << "CPU Name: " << name.toUtf8().constData();
    bool ok = false;
    const double mhz = fieldOf(cpuinfo, "cpu MHz").toDouble(&ok);
    // Adding 0.5 before the cast rounds to the nearest whole number, so 2399.6 is logged as 2400.
    // Without a "cpu MHz" field the conversion fails and the line is left out.
    if (ok) LLOG(INFO) << "CPU Speed: " << static_cast<long>(mhz + 0.5) << "MHz";
}

void SystemTool::logMemory() const {
    const QString meminfo = readText(sources_.procRoot + "/meminfo");
    bool totalOk = false, freeOk = false;
    // "<n> kB" values, shifted to MiB like the byte counts they stand for.
    const qulonglong total = fieldOf(meminfo, "MemTotal").split(' ').first().toULongLong(&totalOk);
    // Splitting an empty string still yields one empty element, so first() is valid for a missing
    // field; the failed conversion then clears the flag.
    const qulonglong available = fieldOf(meminfo, "MemAvailable").split(' ').first().toULongLong(&freeOk);
    if (!totalOk || !freeOk) return;
    // Shifting right by 10 divides by 1024: 16384000 kB is logged as 16000MB.
    LLOG(INFO) << "Physical Memory: " << (total >> 10) << "MB Total " << (available >> 10) << "MB Free ";
}

}  // namespace studio
