// The pictures, sound and style sheet compiled into the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QRadioButton>
#include <QResource>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <iostream>

#include "utilities/path_resolver.h"
#include "widgets/footage/FootageListPanel.h"
#include "widgets/player/PlayerSwitcher.h"
#include "widgets/player/PlayerToolBar.h"

// Outside any namespace: the macro declares the registration function where it stands.
static void registerStudioResources() { Q_INIT_RESOURCE(studio); }

namespace {

// Every path that code and style sheets name, with its picture size (0×0 for what is no picture).
struct Entry {
    QString path;
    // An empty size marks an entry that is checked for existence only and left out of pictures().
    QSize size;
    QString family;  // the base path of the state family the picture belongs to, if any
};

// The one table behind the size, visibility, uniqueness and family tests. A path added with a size
// must be decodable at exactly that size, have clear corners, and look different from every other
// entry.
std::vector<Entry> namedPaths() {
    std::vector<Entry> out;
    auto add = [&](const QString& path, int w, int h) { out.push_back({path, QSize(w, h), QString()}); };
    // Adds the plain path and the same path with h, p and d appended, all four sharing the plain
    // path as family. ":/base/export" thus also gives ":/base/exporth", ":/base/exportp" and
    // ":/base/exportd", each expected at 88×40.
    auto family = [&](const QString& path, int w, int h) {
        for (const char* state : {"", "h", "p", "d"}) out.push_back({path + state, QSize(w, h), path});
    };
    add(":/app/logo", 80, 80);
    for (const char* kind : {"image", "video"})
        for (int size : {16, 32, 48, 128})
            add(QString(":/app/Images/app/%1-icon-%2.png").arg(kind).arg(size), size, size);
    for (const char* name : {"checkbox_uncheck", "checkbox_hover", "checkbox_check", "checkbox_disable",
                             "checkall_normal", "Images/base/checkbox_active_disable.png", "radiobox_normal",
                             "radiobox_hover", "radiobox_check", "radiobox_uncheck", "radiobox_disable", "whatsthis"})
        add(QString(":/base/") + name, 32, 32);
    for (const char* name : {"arrow_up", "arrow_uph", "arrow_upp", "arrow_down", "arrow_downh", "arrow_downp"})
        add(QString(":/base/") + name, 28, 20);
    add(":/base/drop_down_arrow", 10, 9);
    family(":/base/export", 88, 40);
    // These two are listed without a d state, so they are pushed by hand with their family set
    // instead of going through family(), which would demand a fourth picture.
    for (const char* name : {"leftarrow", "rightarrow"})
        for (const char* state : {"", "h", "p"})
            out.push_back({QString(":/base/") + name + state, QSize(40, 22), QString(":/base/") + name});
    add(":/base/loading", 32, 32);
    add(":/base/active_footage", 16, 16);
    add(":/base/padding_icon", 16, 16);
    family(":/timeline/keyframe", 32, 32);
    for (const char* name : {"none", "ss", "qq", "sq", "qs", "smooth"})
        add(QString(":/timeline/%1_transition").arg(name), 32, 32);
    family(":/timeline/zoomin", 48, 48);
    family(":/timeline/zoomout", 48, 48);
    add(":/sound/complete.wav", 0, 0);
    add(":/style/default", 0, 0);
    add(":/dialog/close", 32, 32);
    family(":/dialog/folder", 32, 32);
    family(":/dialog/reset", 32, 32);
    for (const char* name : {"done", "info", "error", "warning", "update"}) add(QString(":/dialog/") + name, 112, 112);
    add(":/dialog/email", 48, 48);
    add(":/dialog/password", 48, 48);
    add(":/dialog/appIcon", 160, 160);
    add(":/dialog/appName", 400, 48);
    for (const char* name : {"delete", "list", "thumbnail", "setting"}) family(QString(":/panels/") + name, 32, 32);
    // The h is part of a single name here. Added without a family, the picture is not subject to
    // the hover accent check.
    add(":/panels/importh", 160, 160);
    add(":/panels/Images/panels/ic_Import_n@2x.png", 160, 160);
    for (const char* name :
         {"play",    "pause",    "trimstart",   "trimend",         "trimleft",     "trimright",  "snapshot",
          "volume",  "mute",     "fullscreen",  "quit_fullscreen", "custom_ratio", "ratio1",     "ratio2",
          "ratio4",  "ratio9",   "ratio16",     "ratio235",        "panomode",     "recordmode", "singlelen",
          "fisheye", "asteroid", "crystalball", "perspective",     "flip",         "lr3d",       "tb3d"})
        family(QString(":/player/") + name, 48, 48);
    add(":/player/vflip180", 48, 48);
    for (const char* name : {"rotate_x", "rotate_y", "rotate_z", "vflip180"})
        family(QString(":/revise/") + name, 48, 48);
    return out;
}

TEST(Resources, EveryNamedPathResolvesToAPictureOfItsSize) {
    for (const Entry& entry : namedPaths()) {
        SCOPED_TRACE(entry.path.toStdString());
        // An ASSERT leaves the whole test, so the first missing path hides the entries after it; a
        // wrong size below lets the loop go on.
        ASSERT_TRUE(QFile::exists(entry.path));
        if (entry.size.isEmpty()) continue;
        QImageReader reader(entry.path);
        // Most of these paths have no file suffix, so the reader has to recognise the format from
        // the content.
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), entry.size);
    }
}

TEST(Resources, FootageMarkersAreSixteenPixelWindowsIcons) {
    for (const char* path : {":/base/active_footage", ":/base/padding_icon"}) {
        SCOPED_TRACE(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(6);
        // ICONDIR: reserved 0, type 1 (icon), one image.
        EXPECT_EQ(head, QByteArray("\0\0\1\0\1\0", 6));
        QImageReader reader(path, "ico");
        EXPECT_EQ(reader.imageCount(), 1);
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), QSize(16, 16));
        EXPECT_TRUE(image.hasAlphaChannel());
    }
}

TEST(Resources, LoadingIsAnAnimationAndTheSoundIsStereoPcm) {
    QMovie movie(":/base/loading");
    EXPECT_TRUE(movie.isValid());
    EXPECT_GT(movie.frameCount(), 1);

    QFile wav(":/sound/complete.wav");
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    // 44 bytes are the plain PCM layout: 12 for the RIFF header, 24 for the fmt chunk and 8 for
    // the head of the data chunk. The chime test skips the same 44 bytes to reach the samples.
    const QByteArray header = wav.read(44);
    ASSERT_EQ(header.size(), 44);
    EXPECT_EQ(header.mid(0, 4), "RIFF");
    // These eight bytes span the WAVE mark and the name of the first chunk. With fmt first, the
    // fixed offsets 20 to 34 below point at its fields.
    EXPECT_EQ(header.mid(8, 8), "WAVEfmt ");
    // WAV numbers are little-endian. The quint8 casts keep bytes of 0x80 and above from being
    // sign-extended where char is signed.
    auto u16 = [&](int at) { return quint8(header[at]) | quint8(header[at + 1]) << 8; };
    // Joins two 16-bit halves, the low one first. The rate 44100 is 0xAC44, stored as 44 AC 00 00,
    // so u16(24) gives 0xAC44 and u16(26) gives 0.
    auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    EXPECT_EQ(u16(20), 1);       // PCM
    EXPECT_EQ(u16(22), 2);       // stereo
    EXPECT_EQ(u32(24), 44100u);  // rate
    EXPECT_EQ(u16(34), 16);      // bits
}

TEST(Resources, ButtonFamiliesHaveTheirStateMembersWithDistinctPictures) {
    for (const char* base : {":/base/export", ":/panels/delete", ":/panels/list", ":/panels/thumbnail",
                             ":/timeline/zoomin", ":/timeline/zoomout", ":/timeline/keyframe", ":/player/play"}) {
        SCOPED_TRACE(base);
        // Equal contents collapse in the set, so four entries mean that no two states share a
        // file's bytes. Decoded pixels are compared separately in
        // PicturesOfDifferentMeaningDiffer.
        QSet<QByteArray> pictures;
        for (const char* state : {"", "h", "p", "d"}) {
            QFile file(QString(base) + state);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            pictures.insert(file.readAll());
        }
        EXPECT_EQ(pictures.size(), 4);
    }
}

TEST(Resources, StyleSheetKeepsItsFontAndNamedRules) {
    QFile file(":/style/default");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(sheet.contains("\"Microsoft Yahei\""));
    EXPECT_TRUE(sheet.contains("#progressButton { background: #1A1A1A; border: 1px solid #0B0B0B; }"));
    EXPECT_TRUE(sheet.contains("url(:/base/drop_down_arrow)"));
    // Every picture the sheet names is compiled in.
    QRegularExpression url("url\\((:[^)]+)\\)");
    // The first capture is the bare path: "url(:/base/drop_down_arrow)" gives
    // ":/base/drop_down_arrow". Only addresses starting with a colon match, so a url pointing into
    // the file system would not be looked at.
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QString path = it.next().captured(1);
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    }
}

TEST(Resources, RegisteringAgainChangesNothing) {
    // Sorted so that the comparison does not depend on the order of iteration. A path that turned
    // up twice after the second registration would still make the lists differ.
    const auto listing = [] {
        QStringList paths;
        for (QDirIterator it(":/", QDirIterator::Subdirectories); it.hasNext();) paths << it.next();
        paths.sort();
        return paths;
    };
    const QStringList before = listing();
    registerStudioResources();
    EXPECT_EQ(listing(), before);
    QFile logo(":/app/logo");
    EXPECT_TRUE(logo.open(QIODevice::ReadOnly));
}


// The pictures as the program shows them: every named path with a size, decoded.
struct Picture {
    QString path;
    QString family;
    QImage image;
};

std::vector<Picture> pictures() {
    std::vector<Picture> out;
    for (const Entry& entry : namedPaths()) {
        if (entry.size.isEmpty()) continue;
        QImageReader reader(entry.path);
        // One pixel format for all pictures lets the hash read four bytes per pixel. A picture
        // that fails to decode stays in the list as a null image, so users have to check for that
        // first. Of an animation only the first frame is read.
        out.push_back({entry.path, entry.family, reader.read().convertToFormat(QImage::Format_ARGB32)});
    }
    return out;
}

// The blank marker beside footage that is not being previewed is meant to show nothing.
bool meantBlank(const QString& path) { return path == ":/base/padding_icon"; }

// Share of pixels with an alpha of at least 64, about a quarter opaque. In a 32×32 picture 31 such
// pixels give 0.0303 and pass a limit of 0.03, while 30 give 0.0293 and do not. A null image gives
// 0/0, which is NaN and meets no limit.
double visibleShare(const QImage& image) {
    int visible = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) visible += qAlpha(image.pixel(x, y)) >= 64;
    return double(visible) / (image.width() * image.height());
}

// True as soon as one pixel is close to the yellow (255, 210, 0): red from 232, green 187 to 233,
// blue below 40 and at least half opaque. A null image has no pixels and gives false.
bool hasAccent(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // fromRgba keeps the alpha; the QColor constructor that takes a QRgb would make every
            // pixel opaque and let transparent yellow count.
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (c.alpha() >= 128 && std::abs(c.red() - 255) < 24 && std::abs(c.green() - 210) < 24 && c.blue() < 40)
                return true;
        }
    return false;
}

TEST(Resources, EveryPictureShowsSomethingOnAClearBackground) {
    for (const Picture& picture : pictures()) {
        SCOPED_TRACE(picture.path.toStdString());
        ASSERT_FALSE(picture.image.isNull());
        const double share = visibleShare(picture.image);
        if (meantBlank(picture.path)) {
            // An exact comparison works here because the share is zero only when the integer count
            // of visible pixels is zero.
            EXPECT_EQ(share, 0.0);
            continue;
        }
        EXPECT_GE(share, 0.03) << "the picture is empty or nearly so";
        EXPECT_LT(share, 0.97) << "the picture is a filled block";
        const QImage& image = picture.image;
        // The share alone would accept a background filled in part or with a faint tint. Fully
        // clear corners rule out one that reaches the edges.
        for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                    QPoint(image.width() - 1, image.height() - 1)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << "corner " << corner.x() << "," << corner.y();
    }
}

TEST(Resources, PicturesOfDifferentMeaningDiffer) {
    QHash<QByteArray, QString> seen;
    for (const Picture& picture : pictures()) {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        // The size goes into the hash ahead of the pixels. Otherwise a 16×32 and a 32×16 picture
        // of one colour, both 2048 bytes, would count as the same.
        const QByteArray size =
            QByteArray::number(picture.image.width()) + "x" + QByteArray::number(picture.image.height());
        hash.addData(size);
        // Hashed row by row, width times four bytes each, so that padding at the end of a row
        // could never enter the result.
        for (int y = 0; y < picture.image.height(); ++y)
            hash.addData(reinterpret_cast<const char*>(picture.image.constScanLine(y)), picture.image.width() * 4);
        const QByteArray key = hash.result();
        EXPECT_FALSE(seen.contains(key)) << picture.path.toStdString() << " looks exactly like "
                                         << seen.value(key).toStdString();
        seen.insert(key, picture.path);
    }
}

TEST(Resources, StateFamiliesAreCompleteAndHoverShowsTheAccent) {
    // Groups the entries by base path; the key plus a state letter is again a resource path, which
    // the accent checks below rely on.
    QMap<QString, QStringList> families;
    for (const Entry& entry : namedPaths())
        if (!entry.family.isEmpty()) families[entry.family] << entry.path;
    ASSERT_FALSE(families.isEmpty());
    for (auto it = families.cbegin(); it != families.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        for (const QString& member : it.value()) {
            QImageReader reader(member);
            EXPECT_FALSE(reader.read().isNull()) << member.toStdString();
        }
        const QImage hover = QImage(it.key() + "h").convertToFormat(QImage::Format_ARGB32);
        EXPECT_TRUE(hasAccent(hover));
        // The arrows with no d state in the table pass this too when no such picture loads,
        // because hasAccent finds nothing in a null image. Disabled pictures that are in the table
        // are loaded by the member loop above.
        EXPECT_FALSE(hasAccent(QImage(it.key() + "d").convertToFormat(QImage::Format_ARGB32)))
            << "a disabled button should not show the accent";
    }
    // The spin box arrows are a family spelled out in the style sheet.
    for (const char* arrow : {":/base/arrow_up", ":/base/arrow_down"})
        for (const char* state : {"", "h", "p"}) EXPECT_TRUE(QFile::exists(QString(arrow) + state)) << arrow << state;
}

TEST(Resources, LoadingAnimationMovesOnAClearBackground) {
    QMovie movie(":/base/loading");
    ASSERT_TRUE(movie.isValid());
    QSet<QByteArray> frames;
    for (int i = 0; i < movie.frameCount(); ++i) {
        ASSERT_TRUE(movie.jumpToFrame(i));
        const QImage frame = movie.currentImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(frame.size(), QSize(32, 32));
        EXPECT_GE(visibleShare(frame), 0.03);
        EXPECT_EQ(qAlpha(frame.pixel(0, 0)), 0);
        EXPECT_TRUE(hasAccent(frame));
        // This QByteArray constructor copies the pixels, which is needed because the frame is gone
        // after this round of the loop.
        frames.insert(QByteArray(reinterpret_cast<const char*>(frame.constBits()), int(frame.sizeInBytes())));
    }
    // Holds only if all frames differ from one another, not just neighbouring ones, so an
    // animation that repeats a picture within its cycle fails.
    EXPECT_EQ(frames.size(), movie.frameCount());
}

// A chime, not a beep: it dies away over most of a second and carries more than one pitch.
TEST(Resources, ExportSoundIsADecayingChime) {
    QFile wav(":/sound/complete.wav");
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray data = wav.readAll().mid(44);
    const auto* samples = reinterpret_cast<const qint16*>(data.constData());
    // A frame is four bytes, two channels of 16 bits. The samples alternate between the channels,
    // so index 2 * i below reads the first channel only.
    const int frames = data.size() / 4;
    ASSERT_GT(frames, 44100 / 2);
    // Root mean square level of the first channel over the frames from `from` up to but not
    // including `to`. The range must not be empty, since its length is the divisor.
    auto rms = [&](int from, int to) {
        double sum = 0;
        for (int i = from; i < to; ++i) sum += double(samples[2 * i]) * samples[2 * i];
        return std::sqrt(sum / (to - from));
    };
    // A tenth of a second at 44100 frames per second.
    const int tenth = 4410;
    EXPECT_GT(rms(0, tenth), 2000.0);
    // A factor of 4 in level is about 12 dB. The second tenth is used for this, so the attack at
    // the very start does not decide the result.
    EXPECT_GT(rms(tenth, 2 * tenth), rms(frames - tenth, frames) * 4) << "it should die away";
    EXPECT_GT(rms(5 * tenth, 6 * tenth), 30.0) << "it should ring on, not stop at once";
    // Count sign changes in the first tenth against a pure tone of the strongest pitch: a bell's
    // partials leave a waveform no single sine matches, seen as a spread of half-period lengths.
    QVector<int> halfPeriods;
    int last = 0;
    for (int i = 1; i < tenth; ++i)
        if ((samples[2 * i - 2] < 0) != (samples[2 * i] < 0)) {
            // The first sign change only sets the starting point, since the stretch before it need
            // not be a whole half period. Changes at 30, 80 and 128 give the lengths 50 and 48.
            if (last) halfPeriods << i - last;
            last = i;
        }
    // Also guards the next step: for an empty list minmax_element returns the end iterator, which
    // must not be dereferenced.
    ASSERT_GT(halfPeriods.size(), 20);
    const auto [lo, hi] = std::minmax_element(halfPeriods.cbegin(), halfPeriods.cend());
    // Sampling alone makes the half periods of a sine vary by about one sample: at 1000 Hz each is
    // 22.05 samples long and is counted as 22 or 23. A spread of 4 is beyond that rounding.
    EXPECT_GE(*hi - *lo, 4) << "a single sine has half periods of one length";
}

// The task list plays the copy beside the program: it is the same chime.
TEST(Resources, SoundBesideTheProgramIsTheCompiledChime) {
    QFile compiled(":/sound/complete.wav"), beside(STUDIO_PROGRAM_SOUND);
    ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
    ASSERT_TRUE(beside.open(QIODevice::ReadOnly)) << STUDIO_PROGRAM_SOUND;
    // Compared byte for byte with the header included, so the same sound encoded anew would not
    // pass.
    EXPECT_EQ(beside.readAll(), compiled.readAll());
}

// The style sheet's Windows font has a stand-in on this system that covers Chinese.
TEST(Resources, StyleSheetFontResolvesToAChineseFont) {
    QFile file(":/style/default");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(sheet.contains("font-family: \"Microsoft Yahei\", \"WenQuanYi Micro Hei\";"));
    QLabel label(QString::fromUtf8("\u5bfc\u51fa Export"));
    label.setStyleSheet(sheet);
    // The label is never shown, and a style sheet's font reaches a widget only when it is
    // polished, so this has to come before font() is read.
    label.ensurePolished();
    // QFontInfo tells which font the system really matched; the QFont itself would just repeat the
    // family that was asked for.
    const QFontInfo info(label.font());
    EXPECT_EQ(info.family(), QStringLiteral("WenQuanYi Micro Hei"));
    // 0x5bfc is the first character of the label's text. The family name alone would not prove
    // that the font has a glyph for it.
    EXPECT_TRUE(QFontMetrics(label.font()).inFontUcs4(0x5bfc));
}

// Grabs of the player tool bar, the player switcher and the footage panel under the program's
// style sheet, and a sheet of every picture, saved for a person to look at.
TEST(Resources, GrabsOfThePlayerBarsAndTheFootagePanelAreKept) {
    const QString folder = QStringLiteral(STUDIO_TEST_OUTPUT) + "/resources";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(":/style/default");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(file.readAll());

    // Styles, shows, grabs and hides a host that the caller has already filled and still owns. The
    // wait for exposure lets the window system put the window up before the grab.
    auto keep = [&](QWidget& host, const QString& name) {
        host.setStyleSheet(sheet);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        const QPixmap grab = host.grab();
        EXPECT_FALSE(grab.isNull());
        const QString path = folder + "/" + name + ".png";
        EXPECT_TRUE(grab.save(path)) << path.toStdString();
        std::cout << "saved " << path.toStdString() << std::endl;
        host.hide();
    };
    // One widget filling a host of the given size.
    auto keepAlone = [&](QSize size, auto make, const char* name) {
        QWidget host;
        host.resize(size);
        auto* layout = new QHBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(make(&host));
        keep(host, name);
    };
    keepAlone(
        QSize(900, 50), [](QWidget* host) { return new studio::PlayerToolBar(host); }, "player_tool_bar");
    keepAlone(
        QSize(900, 50), [](QWidget* host) { return new studio::PlayerSwitcher(host); }, "player_switcher");
    keepAlone(
        QSize(280, 560), [](QWidget* host) { return new studio::FootageListPanel(host); }, "footage_panel");

    {
        // The style sheet's own pictures: check boxes, radio buttons and the box arrows.
        QWidget host;
        auto* layout = new QHBoxLayout(&host);
        for (bool checked : {false, true}) {
            auto* check = new QCheckBox(checked ? "Checked" : "Unchecked", &host);
            check->setChecked(checked);
            layout->addWidget(check);
            auto* radio = new QRadioButton(checked ? "Chosen" : "Not chosen", &host);
            // Radio buttons with one parent exclude each other by default; switched off, each
            // keeps the state set here whatever the other does.
            radio->setAutoExclusive(false);
            radio->setChecked(checked);
            layout->addWidget(radio);
        }
        auto* spin = new QSpinBox(&host);
        spin->setMinimumSize(80, 28);
        layout->addWidget(spin);
        auto* combo = new QComboBox(&host);
        combo->addItems({"H.264", "HEVC"});
        layout->addWidget(combo);
        keep(host, "controls");
    }

    // Every picture with its path, on the program's background, each at its own size.
    const std::vector<Picture> all = pictures();
    const int columns = 8, cellW = 170, cellH = 150;
    // The row count is rounded up: 130 pictures in 8 columns would need (130 + 7) / 8 = 17 rows, a
    // board of 1360×2550 pixels.
    QImage board(columns * cellW, int((all.size() + columns - 1) / columns) * cellH, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the fill must come before any drawing.
    board.fill(QColor(35, 35, 35));
    QPainter painter(&board);
    QFont small = painter.font();
    small.setPixelSize(10);
    painter.setFont(small);
    painter.setPen(QColor(160, 160, 160));
    for (size_t i = 0; i < all.size(); ++i) {
        const QRect cell(int(i % columns) * cellW, int(i / columns) * cellH, cellW, cellH);
        QImage image = all[i].image;
        // At most 160×120 is left for a picture, and only larger ones are shrunk: the 400×48
        // appName becomes 160×19, while the 88×40 export keeps its size.
        if (image.width() > cellW - 10 || image.height() > cellH - 30)
            image = image.scaled(cellW - 10, cellH - 30, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Centred in the 130 pixels above the caption. The 80×80 logo in the first cell lands at x
        // = (170 - 80) / 2 = 45 and y = (130 - 80) / 2 = 25.
        painter.drawImage(cell.left() + (cellW - image.width()) / 2, cell.top() + (cellH - 20 - image.height()) / 2,
                          image);
        // The caption takes the bottom 20 pixels of the cell and drops the leading ":/". Paths
        // have no spaces to break at, hence wrapping anywhere.
        painter.drawText(cell.adjusted(2, cellH - 20, -2, 0), Qt::AlignCenter | Qt::TextWrapAnywhere,
                         all[i].path.mid(2));
    }
    // Ends the painting before the board is saved, so that everything drawn is in the image.
    painter.end();
    const QString boardPath = folder + "/all_pictures.png";
    EXPECT_TRUE(board.save(boardPath));
    std::cout << "saved " << boardPath.toStdString() << std::endl;
}

// "Use Bottom Logo" starts from the program's own logo of the language, read from beside the
// program: it must be there, or the box shows nothing.
TEST(Resources, TheDefaultBottomLogosLieBesideTheProgram) {
    // The environment belongs to the whole process, so the old value is kept and put back for the
    // tests that run after this one.
    const QByteArray saved = qgetenv("VELMORA_INSTALL_LOCATION");
    qputenv("VELMORA_INSTALL_LOCATION", STUDIO_PROGRAM_DIR);
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        const QString path = studio::util::PathResolver::defaultLogoPath(language);
        const QImage logo(path);
        // The checks in this loop are EXPECTs on purpose of order: an ASSERT would return at once
        // and skip the restoring of the variable below.
        EXPECT_FALSE(logo.isNull()) << path.toStdString();
        EXPECT_EQ(logo.width(), logo.height()) << path.toStdString();
        EXPECT_GE(visibleShare(logo), 0.1) << path.toStdString();
    }
    // qgetenv gives an empty array for an unset variable, which is then removed again instead of
    // being left behind as set but empty.
    if (saved.isEmpty())
        qunsetenv("VELMORA_INSTALL_LOCATION");
    else
        qputenv("VELMORA_INSTALL_LOCATION", saved);
}

}  // namespace
