// The settings dialog driven as a person would: what each command line shows, and the answer that
// Confirm leaves in the shared settings file.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ConfirmYellow.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"
#include "dialog_arguments.h"
#include "premiere_dialog.h"

namespace {

namespace fs = std::filesystem;
using importer_dialog::DialogArguments;
using importer_dialog::parseDialogArguments;

// A namespace-scope variable is initialised before main, which is how the Qt environment gets
// requested before any test starts.
const ::testing::Environment* const kQt = vel_testing::AddQtTestEnvironment("ImporterDialog");

// A home folder of the test's own, where the dialog puts velmora/plugin.share.
class PremiereDialogTest : public ::testing::Test {
protected:
    // HOME must point to the temporary folder before Confirm is clicked, or the answer would land
    // in the real home folder of whoever runs the tests.
    void SetUp() override {
        savedHome_ = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(home_.path().string()));
    }
    // The variable belongs to the whole process, so it is put back before the temporary folder
    // goes away with the fixture.
    void TearDown() override { qputenv("HOME", savedHome_); }

    std::string sharePath() const { return home_.File("velmora/plugin.share"); }

    vel_testing::TempDir home_;
    QByteArray savedHome_;
};

// Builds the argument vector main would get, with the program's name in front. The name is
// inserted before any pointer is taken, because inserting moves the strings and would leave
// earlier pointers dangling. No null pointer closes the list; the count alone bounds it.
DialogArguments Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "ImporterDialog");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseDialogArguments(int(argv.size()), argv.data());
}

// Finds a button by its exact visible text, so it works with the untranslated English labels. A
// missing button is recorded as a failure without ending the test, and the result is then null.
QRadioButton* Radio(PremiereDialog& dialog, const QString& text) {
    for (QRadioButton* button : dialog.findChildren<QRadioButton*>()) {
        if (button->text() == text) return button;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

QPushButton* Push(PremiereDialog& dialog, const QString& text) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// In the order of the enabled flags in the table below. The blank at the end of the last label is
// part of the text and must stay, since labels are compared whole.
const QStringList kCases = {"Normal", "Waterproof Case", "Diving Case In Air", "Diving Case In Water "};

// A file that cannot be opened reads as an empty string, which the JSON check of the caller then
// rejects.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes each row the whole way: the words are parsed, the dialog is filled and inspected, Confirm
// is clicked and the file is read back. A new dialog per row keeps one row's choices out of the
// next.
TEST_F(PremiereDialogTest, EachCommandLineShowsWhatItsCameraAllowsAndConfirmWritesTheAnswer) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int32_t model;
        const char* checked;  // the selected button's text
        // Whether each case can be chosen, independent of which one is selected: a disabled button
        // may still be the checked one.
        bool enabled[4];
        bool boxEnabled;
        bool boxChecked;
        // Depends on camera and kind: the mica video has the gyroscopic label, the arcx photo the
        // level correction, and the arc and arcx videos "Steadylock".
        const char* label;
        // May differ from the word on the command line: the mica row asks for "dive_air", but its
        // camera allows only Normal, so "normal" is shown and written.
        const char* writtenCase;
        bool writtenSteadylock;
        const char* screenshot;  // file name, or nullptr
    };
    // The arc row keeps "dive_air" selected and writes it although that button is disabled, while
    // mica falls back to Normal. Without a stabiliser the box is disabled and unchecked, so the 1
    // asking for stabilisation ends up as false. "Arc" is not a known word and counts as model 5,
    // which enables all four cases. With five arguments none of them is used: "water_proof", "0",
    // "0" and "mica" give way to Normal, a checked box and model 5.
    const Case cases[] = {
        {"mica video, diving case in air",
         {"dive_air", "1", "1", "/clips/m.mp4", "mica", "1"},
         1,
         "Normal",
         {true, false, false, false},
         true,
         true,
         "Gyroscopic Stabilization",
         "normal",
         true,
         "dialog_mica.png"},
        {"arc, diving case in air",
         {"dive_air", "1", "1", "/clips/a.mp4", "arc", "1"},
         3,
         "Diving Case In Air",
         {true, true, false, false},
         true,
         true,
         "Steadylock",
         "dive_air",
         true,
         "dialog_arc.png"},
        {"arcx photo",
         {"normal", "1", "0", "/clips/p.jpg", "arcx", "0"},
         5,
         "Normal",
         {true, true, true, true},
         true,
         false,
         "Automatic Level Correction",
         "normal",
         false,
         "dialog_arcx.png"},
        {"no stabiliser, stabilisation on",
         {"dive_water", "0", "1", "/clips/x.mp4", "arcx", "1"},
         5,
         "Diving Case In Water ",
         {true, true, true, true},
         false,
         false,
         "Steadylock",
         "dive_water",
         false,
         nullptr},
        {"waterproof arc",
         {"water_proof", "1", "0", "/clips/w.mp4", "arc", "1"},
         3,
         "Waterproof Case",
         {true, true, false, false},
         true,
         false,
         "Steadylock",
         "water_proof",
         false,
         nullptr},
        {"empty case",
         {"", "1", "1", "/clips/e.mp4", "arcx", "1"},
         5,
         "Normal",
         {true, true, true, true},
         true,
         true,
         "Steadylock",
         "normal",
         true,
         nullptr},
        {"capitalised camera word",
         {"dive_water", "1", "1", "/clips/c.mp4", "Arc", "1"},
         5,
         "Diving Case In Water ",
         {true, true, true, true},
         true,
         true,
         "Steadylock",
         "dive_water",
         true,
         nullptr},
        {"five arguments",
         {"water_proof", "0", "0", "/clips/f.mp4", "mica"},
         5,
         "Normal",
         {true, true, true, true},
         true,
         true,
         "Steadylock",
         "normal",
         true,
         nullptr},
    };
    const QString output = QStringLiteral(DIALOG_TEST_OUTPUT);
    QDir().mkpath(output);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier answer, longer than any new one, is replaced rather than appended to.
        fs::create_directories(home_.File("velmora"));
        std::ofstream(sharePath()) << "{\"media_case\":\"water_proof\",\"steadylock\":false,\"padding\":\"xxxxxxxx\"}";

        const DialogArguments parsed = Parse(c.args);
        EXPECT_EQ(parsed.source.cameraModel, c.model);
        PremiereDialog dialog;
        dialog.applyArguments(parsed.options, parsed.source);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Media Settings"));
        // The path is the fourth argument, but it is taken only when all six are there; the row
        // with five expects an empty one.
        EXPECT_EQ(dialog.sourcePath().toStdString(), c.args.size() > 5 ? c.args[3] : std::string());
        for (int i = 0; i < 4; ++i) {
            QRadioButton* button = Radio(dialog, kCases[i]);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->isChecked(), kCases[i] == QLatin1String(c.checked)) << kCases[i].toStdString();
            EXPECT_EQ(button->isEnabled(), c.enabled[i]) << kCases[i].toStdString();
        }
        QCheckBox* box = dialog.findChild<QCheckBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isEnabled(), c.boxEnabled);
        EXPECT_EQ(box->isChecked(), c.boxChecked);
        EXPECT_EQ(box->text(), QLatin1String(c.label));
        if (c.screenshot != nullptr) {
            const QImage shot = dialog.grab().toImage();
            EXPECT_TRUE(shot.save(output + "/" + c.screenshot));
            // The picture is tested because a style sheet that fails to apply would leave the
            // button working and every check above passing.
            EXPECT_GT(ConfirmYellowPixels(shot), 500) << "the confirm button is not drawn in its yellow";
        }

        QTest::mouseClick(Push(dialog, "Confirm"), Qt::LeftButton);
        // The dialog closes only after a successful write, so a hidden dialog means that the file
        // can be read now.
        EXPECT_FALSE(dialog.isVisible());
        const std::string written = ReadAll(sharePath());
        // The answer is compact JSON, and none of its keys or values holds a blank, so any white
        // space means that the format has changed.
        EXPECT_EQ(written.find_first_of(" \n\t"), std::string::npos) << written;
        QJsonParseError error{};
        const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(written), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << written;
        // The earlier answer had a third key, so a count of 2 also shows that its padding is gone.
        // Leftover bytes after a shorter answer would already have failed to parse.
        EXPECT_EQ(answer.size(), 2) << written;
        EXPECT_TRUE(answer.value("media_case").isString());
        EXPECT_EQ(answer.value("media_case").toString(), QLatin1String(c.writtenCase));
        // toBool() gives false for a missing value or one of another type, so without this check a
        // quoted "false" would pass in the rows that expect false.
        EXPECT_TRUE(answer.value("steadylock").isBool());
        EXPECT_EQ(answer.value("steadylock").toBool(), c.writtenSteadylock);
    }
}

// Opening the name for writing in the usual way would follow the link and overwrite precious.txt.
// The test therefore looks at both ends: what stands at the name after Confirm, and what the
// link's target still holds.
TEST_F(PremiereDialogTest, ChangedChoicesAreWrittenAndALinkAtTheNameIsReplacedNotFollowed) {
    vel_testing::TempDir elsewhere;
    const std::string target = elsewhere.File("precious.txt");
    std::ofstream(target) << "keep me";
    fs::create_directories(home_.File("velmora"));
    fs::create_symlink(target, sharePath());

    const DialogArguments parsed = Parse({"normal", "1", "1", "/clips/a.mp4", "arcx", "1"});
    PremiereDialog dialog;
    dialog.applyArguments(parsed.options, parsed.source);
    dialog.show();
    // Clicked on their indicators, at the left end of the row.
    QRadioButton* diveWater = Radio(dialog, "Diving Case In Water ");
    QCheckBox* box = dialog.findChild<QCheckBox*>();
    // Without a position the click would go to the middle of the widget, which can lie beyond the
    // label in a wide row, where a radio button does not react.
    QTest::mouseClick(diveWater, Qt::LeftButton, {}, QPoint(6, diveWater->height() / 2));
    // The box starts checked, from the third word "1", so this one click clears it and the answer
    // says false.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(dialog.checkedMediaCaseWord(), QStringLiteral("dive_water"));
    QTest::mouseClick(Push(dialog, "Confirm"), Qt::LeftButton);

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(fs::is_symlink(sharePath()));
    // Compared as exact text, so the order of the keys and the absence of a final line break are
    // fixed here too.
    EXPECT_EQ(ReadAll(sharePath()), "{\"media_case\":\"dive_water\",\"steadylock\":false}");
    EXPECT_EQ(ReadAll(target), "keep me");
}

// Each test has a fresh home folder, so a file found at the end could only come from one of these
// two dialogs. The scopes destroy the first dialog before the second is built.
TEST_F(PremiereDialogTest, CancelAndTheCloseButtonWriteNothing) {
    const DialogArguments parsed = Parse({"water_proof", "1", "1", "/clips/a.mp4", "arc", "1"});
    {
        PremiereDialog dialog;
        dialog.applyArguments(parsed.options, parsed.source);
        dialog.show();
        QTest::mouseClick(Push(dialog, "Cancel"), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }
    {
        PremiereDialog dialog;
        dialog.applyArguments(parsed.options, parsed.source);
        dialog.show();
        EXPECT_TRUE(dialog.close());  // what the title bar's close button sends
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_FALSE(fs::exists(sharePath()));
}

// Neither obstacle relies on permission bits, which would not stop a test run as root. After the
// failed Confirm, Cancel must still close the dialog.
TEST_F(PremiereDialogTest, AnAnswerThatCannotBeWrittenKeepsTheDialogOpen) {
    const DialogArguments parsed = Parse({"water_proof", "1", "1", "/clips/a.mp4", "arc", "1"});
    // The file's name taken by a folder, and the folder's name taken by a file.
    for (const bool folderIsFile : {false, true}) {
        SCOPED_TRACE(folderIsFile ? "velmora is a file" : "plugin.share is a folder");
        // Clears the folder left by the first round, so that the second can put a plain file at
        // the same name. Removing a name that does not exist is no error.
        fs::remove_all(home_.File("velmora"));
        if (folderIsFile) {
            std::ofstream(home_.File("velmora")) << "x";
        } else {
            // Creates velmora and, inside it, a folder named plugin.share, so the parent is fine
            // and only the file itself cannot be put in place.
            fs::create_directories(sharePath());
        }
        PremiereDialog dialog;
        dialog.applyArguments(parsed.options, parsed.source);
        dialog.show();
        QTest::mouseClick(Push(dialog, "Confirm"), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseClick(Push(dialog, "Cancel"), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }
    // By now velmora is a plain file, so nothing can lie below it; the query then answers false
    // rather than throwing.
    EXPECT_FALSE(fs::is_regular_file(sharePath()));
}

TEST(DialogArguments, WordsAreComparedWholeAndFlagsAsNumbers) {
    EXPECT_EQ(importer_dialog::mediaCaseFromName("water_proof"), 1);
    EXPECT_EQ(importer_dialog::mediaCaseFromName("dive_air"), 2);
    EXPECT_EQ(importer_dialog::mediaCaseFromName("dive_water"), 3);
    // Case and blanks count: "dive_water " is refused although the button's label does end in a
    // blank. Every unknown word gives 0, the same as "normal".
    for (const char* other : {"normal", "", "Water_proof", "dive_water ", "1"}) {
        EXPECT_EQ(importer_dialog::mediaCaseFromName(other), 0) << other;
    }
    const char* words[] = {"mica", "wisp", "arc", "micas", "arcx"};
    // The words stand in the order of their numbers, from mica as 1 to arcx as 5. "micas" and
    // "arcx" begin with other words of the list, so a comparison by prefix would fail here.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(importer_dialog::cameraModelFromName(words[i]), i + 1);
    // Unknown words share the number 5 with "arcx".
    for (const char* other : {"", "Arc", "arcs", "4k"}) EXPECT_EQ(importer_dialog::cameraModelFromName(other), 5);

    // Malformed flags count as 0; arguments after the sixth are ignored.
    const DialogArguments parsed = Parse({"dive_air", "yes", "2", "/a b/c.mp4", "wisp", "x", "extra"});
    EXPECT_FALSE(parsed.source.stabilizationAvailable);
    // The flag "2" is a number other than 0 and is stored as 1, while "yes" and "x" are no numbers
    // and turn their flags off.
    EXPECT_EQ(parsed.options.stabilizationOn, 1);
    EXPECT_FALSE(parsed.source.isVideo);
    EXPECT_EQ(parsed.options.mediaCase, 2);
    EXPECT_EQ(parsed.source.cameraModel, 2);
    EXPECT_EQ(parsed.source.path, "/a b/c.mp4");
    // Parsing leaves this at 0.
    EXPECT_EQ(parsed.options.changed, 0);
}

}  // namespace
