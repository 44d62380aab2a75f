/*
 * Checks how project settings are read from and written to XML files. Settings are loaded from
 * golden files or from bytes built in place, flattened to text lines by describe, and compared
 * with expected lines, a result code and the captured log. Most table rows start from the same
 * derived settings, so a value the reader leaves alone can be told from one it resets. The save
 * tests go the other way: they write, read back into fresh settings, and make writes fail to see
 * that the previous file survives.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

#include "LogCapture.h"
#include "RunProcess.h"
#include "SettingsFields.h"
#include "models/ProjectSettings.h"

namespace {

using studio::ProjectSettings;
using vel_testing::CaptureAll;
using vel_testing::CountOf;

// The folder is a string literal set at build time, which the preprocessor joins with the slash;
// name is relative to it.
QString golden(const QString& name) { return QStringLiteral(PROJECT_FILES_DIR "/") + name; }

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Reads through a memory buffer instead of a file and returns the reader's code: in these tests 0
// is a project read, 1 an older version, 2 a newer one, 3 an empty node and 4 an invalid file.
int readBytes(ProjectSettings& settings, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return settings.deserialize(&buffer);
}

// Settings as setSource leaves them for a media file, without needing one.
ProjectSettings derived() {
    ProjectSettings settings;
    settings.timeline().setTrimEnd(9000);
    settings.stitching().setShellType(1);
    return settings;
}

// Computed before main runs, as a namespace constant. It is what describe must still give after a
// file was refused as a whole.
const QStringList kDerived = vel_testing::describe(derived());

// Loads each golden file over derived settings and checks three things: the code, the described
// fields and one log line. Starting from a trim end of 9000 and shell type 1 shows whether an
// element was read, reset or skipped.
TEST(ProjectFileTest, GoldenFilesReadWithTheirCodesFieldsAndLogLines) {
    struct Row {
        const char* file;
        int result;
        QStringList fields;  // empty: the derived settings unchanged
        const char* logLine;
    };
    // The lines come in the order describe gives them: source, stitching, timeline, keyframes,
    // transitions. Another test relies on that order when it picks index 4 for point1.
    const QStringList full = {
        "source /footage/VID_0001.velv",
        "stitching 0 1 [2_748.2_1440_1440_0.1_0.2_0.3_4.5_2160_1440_1440_0.4_0.5_0.6_5.5_2880_1440_1028] 16 3",
        "timeline trim 1500-8000 scale 4 aspect 4:3",
        "keyframe [point0] mode 3 time 1500 type 1 tilt -0.5 pan 1.25 roll 0.125 fov 1.309 distance 0.8125",
        "keyframe [point1] mode 5 time 4000 type 1 tilt 0.25 pan -1.5708 roll 0 fov 1.04214 distance 0.6",
        "transition [point0-point1] 4"};
    // The attribute-less file ends with trim 0-0 although the settings started at 9000, so missing
    // attributes overwrite with their defaults. The file with the wrongly cased tag keeps 0-9000,
    // since an unknown element is skipped with its contents while the stitching beside it is still
    // read.
    const Row rows[] = {
        {"full.velprj", 0, full, "parsing timeline model..."},
        {"version_1.0.velprj", 4, {}, nullptr},
        {"version_0.9.9.velprj", 1, {}, nullptr},
        {"version_1.0.1.velprj", 2, {}, nullptr},
        {"attribute_less.velprj",
         0,
         {"source ", "stitching 0 0 [] 0 0", "timeline trim 0-0 scale 1 aspect 16:9",
          "keyframe [] mode 0 time 0 type 0 tilt 0 pan 0 roll 0 fov 1.309 distance 0.6", "transition [] 0"},
         "1 transitions name unknown keyframes"},
        {"comment_among_keyframes.velprj",
         0,
         {"source ", "stitching 1 0 [] 1 1", "timeline trim 0-3000 scale 2 aspect 1:1",
          "keyframe [point0] mode 0 time 0 type 1 tilt 0 pan 0 roll 0 fov 1.309 distance 0.6"},
         "parsing timeline model..."},
        {"wrong_case_tag.velprj",
         0,
         {"source ", "stitching 1 0 [] 1 2", "timeline trim 0-9000 scale 1 aspect 16:9"},
         "Unknown tag found: Timeline"},
    };
    for (const Row& row : rows) {
        ProjectSettings settings = derived();
        // No reading returns -1, so a load that did not run cannot pass as a result.
        int result = -1;
        const std::string log = CaptureAll([&] { result = settings.load(golden(row.file)); });
        EXPECT_EQ(result, row.result) << row.file;
        EXPECT_EQ(vel_testing::describe(settings), row.fields.isEmpty() ? kDerived : row.fields) << row.file;
        if (row.logLine) {
            EXPECT_EQ(CountOf(log, row.logLine), 1u) << row.file << "\n" << log;
        }
    }

    // The meta values are compared one by one here, on settings that start empty, so whatever they
    // hold came from the file.
    ProjectSettings settings;
    settings.load(golden("full.velprj"));
    EXPECT_EQ(settings.fileVersion(), "1.0.0");
    EXPECT_EQ(settings.metaVersion(), "3.2.1");
    EXPECT_EQ(settings.metaApp(), "Velmora Studio 3.2.1");
    EXPECT_EQ(settings.metaCreationTime(), "1767268800");
    // A file refused for its version leaves the application name unset as well.
    ProjectSettings older;
    older.load(golden("version_0.9.9.velprj"));
    EXPECT_TRUE(older.metaApp().isEmpty());
}

// Changes a loaded project in the ways that are hard to write, saves it, and checks both the text
// and what a second reader makes of it. The orientation is set on purpose to values that must not
// come back.
TEST(ProjectFileTest, AWrittenFileIsWellFormedAndReadsBackEveryFieldButTheOrientation) {
    // German prints decimals with a comma. A writer that followed the default locale would give
    // fov="1,309", which the checks on the text below look for.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ProjectSettings written;
    written.load(golden("full.velprj"));
    // The stored value has more digits than the described line shows: it appears there as 1.04214.
    written.timeline().recording().keyframes()[1].keyFrame()->info.fov = float(1.0421360731124878);
    // Z 0.5 with W 0.8660254 has length one, a turn of 60 degrees about Z. The file does not carry
    // it, so the keyframe reads back with Z 0 and W 1, no turn at all.
    written.timeline().recording().keyframes()[0].keyFrame()->info.rotationZ = 0.5f;
    written.timeline().recording().keyframes()[0].keyFrame()->info.rotationW = 0.8660254f;
    written.timeline().setScaleFactor(6);
    // Holds the five characters that XML has predefined entities for, so a missing escape would
    // break the file or change the text.
    written.stitching().setCalibrateOffset("a\"<b>&'c");
    QTemporaryDir folder;
    const QString path = folder.filePath("VID_0001.velv.velprj");
    // Taken in whole seconds before saving. A save within the same second gives an equal time,
    // hence the comparison by greater or equal.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(written.save(path));
    QLocale::setDefault(QLocale::c());

    // An independent parser judges the syntax, so an error shared by the writer and the reader
    // here cannot hide. With --noout it does not print the document.
    const vel_testing::ProcessResult xmllint = vel_testing::RunProcess({"xmllint", "--noout", path.toStdString()});
    EXPECT_EQ(xmllint.exitCode, 0) << xmllint.describe();
    const QByteArray text = readFile(path);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project version=\"1.0.0\">\n    <meta "));
    EXPECT_TRUE(text.contains("fov=\"1.309\"")) << text.constData();
    EXPECT_TRUE(text.contains("\n        <stitching>") || text.contains("\n    <stitching>"));
    EXPECT_FALSE(text.contains("1,309"));

    // Starts from default settings, so a field that the writer left out shows up as a difference.
    ProjectSettings read;
    ASSERT_EQ(read.load(path), 0);
    QStringList expected = vel_testing::describe(written);
    EXPECT_EQ(vel_testing::describe(read), expected);
    EXPECT_EQ(vel_testing::describe(read)[4],
              "keyframe [point1] mode 5 time 4000 type 1 tilt 0.25 pan -1.5708 roll 0 fov 1.04214 distance 0.6");
    EXPECT_EQ(read.timeline().recording().keyframes()[0].keyFrame()->info.rotationZ, 0.0f);
    EXPECT_EQ(read.timeline().recording().keyframes()[0].keyFrame()->info.rotationW, 1.0f);
    // The loaded project said 3.2.1. Saving stamps the writing program's version, name and time
    // instead of carrying the loaded ones along.
    EXPECT_EQ(read.metaVersion(), "3.2.2");
    EXPECT_EQ(read.metaApp(), "Velmora Studio 3.2.2");
    EXPECT_GE(read.metaCreationTime().toLongLong(), before);
    EXPECT_EQ(read.stitching().calibrateOffset(), "a\"<b>&'c");
}

// Feeds damaged, odd and oversized documents to the reader and checks the code, one described
// field and one log line for each. Files with an odd but valid prolog must read like the plain
// one, and files with entities must be refused.
TEST(ProjectFileTest, HostileFilesAreReportedAndNeverCrash) {
    const QByteArray full = readFile(golden("full.velprj"));
    // Wraps timeline content in the smallest project the reader takes, so a row holds just the
    // part it is about.
    auto project = [](const QByteArray& timeline) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><project version=\"1.0.0\"><timeline>" + timeline +
               "</timeline></project>";
    };
    // Keyframes lie 10 ms apart, so the last one is point9999 at 99990 ms. The row for this
    // document looks for that one, which proves that the list was read to its end.
    QByteArray many = "<recording><keyframes>";
    for (int i = 0; i < 10000; ++i) {
        many += "<keyframe id=\"point" + QByteArray::number(i) + "\" time=\"" + QByteArray::number(i * 10) + "\"/>";
    }
    many += "</keyframes></recording>";
    // The entity a is ten characters long and each later one refers ten times to the one before: b
    // stands for 100 characters, c for 1000, and k, ten steps on, for 100 000 000 000.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE project [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'k'; ++c) {
        // Ten ampersands are each replaced by a full reference to the previous letter, so b
        // becomes &a; ten times over.
        laughs += QByteArray("<!ENTITY ") + c + " \"" +
                  QByteArray(10, '&').replace("&", QByteArray("&") + char(c - 1) + ";") + "\">";
    }
    laughs +=
        "]><project version=\"1.0.0\"><timeline><trim/><recording><keyframes><keyframe id=\"&k;\"/>"
        "</keyframes></recording></timeline></project>";

    // Sound files whose prolog looks odd: read as the plain one is.
    const int declarationEnd = full.indexOf("?>") + 2;
    const QByteArray withDoctype = full.left(declarationEnd) + "<!DOCTYPE project>" + full.mid(declarationEnd);
    const QByteArray withComment =
        full.left(declarationEnd) + "<!-- kept --><?editor hint?>" + full.mid(declarationEnd);
    // The declaration changes but the bytes do not. The field compared is plain ASCII, which is
    // the same in both encodings.
    QByteArray latin1 = full;
    latin1.replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"");
    // The units are copied in the byte order of the machine, and the mark FF FE announces
    // little-endian, so this input is right on little-endian machines. The length is doubled
    // because the array counts bytes, not 16-bit units.
    const QString wide = QString::fromUtf8(QByteArray(full).replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\""));
    const QByteArray utf16 = "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);

    struct Row {
        const char* label;
        QByteArray bytes;
        int result;           // -1: any
        const char* field;    // a described field expected, or nullptr
        const char* logLine;  // expected once, or nullptr
    };
    // Code 0 covers documents that needed repair. An unreadable number becomes 0, even where it
    // starts with digits as "12x" does. A trim range that is reversed or negative is dropped and
    // the earlier one stays, so 5000 to 100 leaves 0 to 9000. A bad aspect ratio becomes 16:9,
    // while 8192:100 is still taken as it stands.
    const Row rows[] = {
        {"not xml", "this is not a project", 4, nullptr,
         "Invalid project file! Please check your project file syntax!"},
        {"empty", "", 4, nullptr, "Invalid project file!"},
        {"cut off", full.left(full.size() / 2), 4, nullptr, "Invalid project file!"},
        {"byte-order mark", "\xEF\xBB\xBF" + full, 0, "timeline trim 1500-8000 scale 4 aspect 4:3", nullptr},
        {"doctype without entities", withDoctype, 0, "timeline trim 1500-8000 scale 4 aspect 4:3", nullptr},
        {"comment and instruction first", withComment, 0, "timeline trim 1500-8000 scale 4 aspect 4:3", nullptr},
        {"latin-1 declared", latin1, 0, "timeline trim 1500-8000 scale 4 aspect 4:3", nullptr},
        {"utf-16 with its mark", utf16, 0, "timeline trim 1500-8000 scale 4 aspect 4:3", nullptr},
        {"nested entities", laughs, 4, nullptr, "Invalid project file!"},
        // Empty ones never reach an expansion limit, and took minutes to expand.
        {"nested empty entities",
         "<!DOCTYPE project [<!ENTITY b \"\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
         "<project version=\"1.0.0\"><timeline><trim start=\"&c;1\"/></timeline></project>",
         4, nullptr, "Invalid project file!"},
        // A prolog that only the document reader takes would have its entities expanded there.
        {"entities in a prolog that does not parse",
         "<!DOCTYPE project [<!ENTITY b \"\x01\"><!ENTITY c \"&b;&b;\">]>"
         "<project version=\"1.0.0\"><timeline><trim start=\"1\"/></timeline></project>",
         4, nullptr, "Invalid project file!"},
        {"control characters",
         project("<recording><keyframes><keyframe id=\"a&#1;b&#xD800;c\"/></keyframes></recording>"), 0,
         "keyframe [abc] mode 0 time 0 type 0 tilt 0 pan 0 roll 0 fov 1.309 distance 0.6",
         "Dropped characters XML cannot hold from attribute id of element keyframe"},
        {"no version", "<project><timeline/></project>", 4, nullptr, nullptr},
        {"letters", project("<trim start=\"abc\" end=\"12x\"/>"), 0, "timeline trim 0-0 scale 1 aspect 16:9",
         "Unreadable number in attribute start of element trim, read as 0"},
        {"nan and 20 digits",
         project(
             "<aspect_ratio width=\"99999999999999999999\"/><recording><keyframes>"
             "<keyframe fov=\"nan\" tilt=\"inf\" pan=\"1e39\" time=\"99999999999999999999\"/></keyframes></recording>"),
         0, "keyframe [] mode 0 time 0 type 0 tilt 0 pan 0 roll 0 fov 0 distance 0.6",
         "Unreadable number in attribute fov of element keyframe, read as 0"},
        {"swapped trim", project("<trim start=\"5000\" end=\"100\"/>"), 0, "timeline trim 0-9000 scale 1 aspect 16:9",
         "Invalid trim range 5000 to 100 ms, kept 0 to 9000 ms"},
        {"negative trim", project("<trim start=\"-5\" end=\"100\"/>"), 0, "timeline trim 0-9000 scale 1 aspect 16:9",
         "Invalid trim range -5 to 100 ms"},
        {"aspect 0:9", project("<aspect_ratio width=\"0\" height=\"9\"/>"), 0,
         "timeline trim 0-9000 scale 1 aspect 16:9", "Invalid aspect ratio 0:9, read as 16:9"},
        {"aspect -16:9", project("<aspect_ratio width=\"-16\" height=\"9\"/>"), 0,
         "timeline trim 0-9000 scale 1 aspect 16:9", "Invalid aspect ratio -16:9, read as 16:9"},
        {"aspect 100000:1", project("<aspect_ratio width=\"100000\" height=\"1\"/>"), 0,
         "timeline trim 0-9000 scale 1 aspect 16:9", "Invalid aspect ratio 100000:1, read as 16:9"},
        {"aspect 8192:100", project("<aspect_ratio width=\"8192\" height=\"100\"/>"), 0,
         "timeline trim 0-9000 scale 1 aspect 8192:100", nullptr},
        {"10 000 keyframes", project(many), 0,
         "keyframe [point9999] mode 0 time 99990 type 0 tilt 0 pan 0 roll 0 fov 1.309 distance 0.6", nullptr},
        {"dashed and repeated ids",
         project("<recording><keyframes><keyframe id=\"a-b\"/><keyframe id=\"p\"/><keyframe id=\"p\"/></keyframes>"
                 "<transitions><transition connection=\"p-q\"/></transitions></recording>"),
         0, "transition [p-q] 0", "1 keyframe names contain '-', first: a-b"},
        {"repeated ids",
         project("<recording><keyframes><keyframe id=\"p\"/><keyframe id=\"p\"/></keyframes></recording>"), 0,
         "keyframe [p] mode 0 time 0 type 0 tilt 0 pan 0 roll 0 fov 1.309 distance 0.6",
         "1 keyframe names repeated, first: p"},
        {"unknown keyframes",
         project("<recording><transitions><transition connection=\"p-q\"/></transitions></recording>"), 0,
         "transition [p-q] 0", "1 transitions name unknown keyframes, first: p-q"},
        {"empty stitching", "<project version=\"1.0.0\"><stitching/></project>", 3, nullptr,
         "empty node in stitching prefs"},
        {"empty timeline", "<project version=\"1.0.0\"><timeline scale_factor=\"3\"/></project>", 3,
         "timeline trim 0-9000 scale 3 aspect 16:9", "empty node in timeline model"},
    };
    // Settings are made anew for each row, so nothing read from one document can satisfy the next.
    for (const Row& row : rows) {
        ProjectSettings settings = derived();
        int result = -1;
        const std::string log = CaptureAll([&] { result = readBytes(settings, row.bytes); });
        if (row.result >= 0) {
            EXPECT_EQ(result, row.result) << row.label << "\n" << log;
        }
        const QStringList fields = vel_testing::describe(settings);
        if (row.field) {
            EXPECT_TRUE(fields.contains(row.field)) << row.label << "\n" << fields.join("\n").toStdString();
        }
        if (row.logLine) {
            // Exactly one line is wanted: a message repeated for each attribute or keyframe fails
            // here as a missing one does.
            EXPECT_EQ(CountOf(log, row.logLine), 1u) << row.label << "\n" << log;
        }
        // An invalid document must leave the settings untouched. Code 3 promises less: the empty
        // timeline row returns 3 and has already set the scale to 3.
        if (row.result == 4) {
            EXPECT_EQ(fields, kDerived) << row.label;
        }
        // Entities are never expanded beyond what a file could hold.
        for (const QString& field : fields) EXPECT_LT(field.size(), 1 << 20) << row.label;
    }
    // No device, no path and no such file give the same code as unreadable content, so callers
    // have one case to handle.
    ProjectSettings none;
    EXPECT_EQ(none.deserialize(nullptr), 4);
    EXPECT_EQ(none.load(QString()), 4);
    EXPECT_EQ(none.load("/nonexistent/folder/x.velprj"), 4);
    // Writing has no result to check here, so the log line is what tells of the null device.
    const std::string log = CaptureAll([&] { none.serialize(nullptr); });
    EXPECT_EQ(CountOf(log, "Invalid file handle: "), 1u) << log;
}

// Makes saving fail in several ways and checks that the old file, its folder and the settings
// themselves come through unchanged, then saves once more for real.
TEST(ProjectFileTest, AFailedSaveReturnsFalseAndLeavesThePreviousFileByteForByte) {
    QTemporaryDir folder;
    const QString path = folder.filePath("clip.velprj");
    // It need not be a project, since the test compares bytes and does not read it until a good
    // save has replaced it.
    const QByteArray previous = "<previous project, kept as it is>";
    ASSERT_TRUE(writeFile(path, previous));
    ProjectSettings settings;
    ASSERT_EQ(settings.load(golden("full.velprj")), 0);

    // The file system refuses every byte past the limit, as a full disk would; root included.
    std::signal(SIGXFSZ, SIG_IGN);
    // With the signal ignored, a write past the limit returns an error; by default the signal
    // would end the test program.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // The limits stop the writing at the first byte and at two points further on, so both an empty
    // and a partly written file have to be dealt with.
    for (rlim_t limit : {rlim_t(0), rlim_t(100), rlim_t(1000)}) {
        rlimit small = old;
        // Lowering the soft limit alone lets the old value be set again without privileges; a
        // lowered hard limit could not be raised by an ordinary user.
        small.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = settings.save(path);
        // Put back before the checks, because the limit holds for the whole process and would also
        // stop a test log written to a file.
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(saved) << limit;
        EXPECT_EQ(readFile(path), previous) << limit;
        // The listing must show the old file alone, so a partly written helper file left behind
        // fails the test.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"clip.velprj"})) << limit;
    }
    std::signal(SIGXFSZ, SIG_DFL);

    // Saving does not create missing folders, and a folder that has the name of the target stays a
    // folder.
    EXPECT_FALSE(settings.save(folder.filePath("missing/clip.velprj")));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("missing")));
    QDir(folder.path()).mkdir("taken.velprj");
    EXPECT_FALSE(settings.save(folder.filePath("taken.velprj")));
    EXPECT_TRUE(QFileInfo(folder.filePath("taken.velprj")).isDir());
    EXPECT_FALSE(settings.save(QString()));

    // The same settings object is used after the failures, which shows that a failed save did not
    // spoil it.
    ASSERT_TRUE(settings.save(path));
    ProjectSettings read;
    EXPECT_EQ(read.load(path), 0);
    EXPECT_EQ(vel_testing::describe(read), vel_testing::describe(settings));
}

}  // namespace
