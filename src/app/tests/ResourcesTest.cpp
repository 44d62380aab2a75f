// The pictures, sound and style sheet compiled into the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QResource>
#include <QSet>

// Outside any namespace: the macro declares the registration function where it stands.
static void registerStudioResources() { Q_INIT_RESOURCE(studio); }

namespace {

// Every path that code and style sheets name, with its picture size (0×0 for what is no picture).
struct Entry {
    QString path;
    QSize size;
};

std::vector<Entry> namedPaths() {
    std::vector<Entry> out;
    auto add = [&](const QString& path, int w, int h) { out.push_back({path, QSize(w, h)}); };
    auto family = [&](const QString& path, int w, int h) {
        for (const char* state : {"", "h", "p", "d"}) add(path + state, w, h);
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
    for (const char* name : {"leftarrow", "rightarrow"})
        for (const char* state : {"", "h", "p"}) add(QString(":/base/") + name + state, 40, 22);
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
    add(":/panels/importh", 160, 160);
    add(":/panels/Images/panels/ic_Import_n@2x.png", 160, 160);
    for (const char* name :
         {"play", "pause", "trimstart", "trimend", "trimleft", "trimright", "snapshot", "volume", "mute", "fullscreen",
          "quit_fullscreen", "custom_ratio", "ratio1", "ratio2", "ratio4", "ratio9", "ratio16", "ratio235",
          "panomode", "recordmode", "singlelen", "fisheye", "asteroid", "crystalball", "perspective", "flip", "lr3d",
          "tb3d"})
        family(QString(":/player/") + name, 48, 48);
    add(":/player/vflip180", 48, 48);
    for (const char* name : {"rotate_x", "rotate_y", "rotate_z", "vflip180"}) family(QString(":/revise/") + name, 48, 48);
    return out;
}

TEST(Resources, EveryNamedPathResolvesToAPictureOfItsSize) {
    for (const Entry& entry : namedPaths()) {
        SCOPED_TRACE(entry.path.toStdString());
        ASSERT_TRUE(QFile::exists(entry.path));
        if (entry.size.isEmpty()) continue;
        QImageReader reader(entry.path);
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
    const QByteArray header = wav.read(44);
    ASSERT_EQ(header.size(), 44);
    EXPECT_EQ(header.mid(0, 4), "RIFF");
    EXPECT_EQ(header.mid(8, 8), "WAVEfmt ");
    auto u16 = [&](int at) { return quint8(header[at]) | quint8(header[at + 1]) << 8; };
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
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QString path = it.next().captured(1);
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    }
}

TEST(Resources, RegisteringAgainChangesNothing) {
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

}  // namespace
