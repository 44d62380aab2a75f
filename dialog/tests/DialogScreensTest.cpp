// The settings dialog in English and Chinese, for cameras that offer each stabilisation label: no
// text wider than its room, and in Chinese every text that the translation file translates shown
// translated. The grabs go to the test output's "screens" folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <QTranslator>

#include "QtTestEnvironment.h"
#include "TextFitInspector.h"
#include "TranslationTable.h"
#include "dialog_arguments.h"
#include "premiere_dialog.h"

namespace {

using vel_testing::TextFitInspector;

importer_dialog::DialogArguments Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "ImporterDialog");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return importer_dialog::parseDialogArguments(int(argv.size()), argv.data());
}

TEST(DialogScreensTest, EveryLabelFitsAndIsTranslatedInBothLanguages) {
    const QString output = QStringLiteral(DIALOG_TEST_OUTPUT "/screens");
    QDir().mkpath(output);
    vel_testing::TranslationTable chinese;
    QString error;
    ASSERT_TRUE(chinese.load(QStringLiteral(DIALOG_TS_DIR "/zh_plugin.ts"), &error)) << error.toStdString();
    struct Camera {
        const char* name;
        std::vector<std::string> args;
    };
    const Camera cameras[] = {
        {"mica_video", {"dive_air", "1", "1", "/clips/m.mp4", "mica", "1"}},
        {"arc_video", {"dive_air", "1", "1", "/clips/a.mp4", "arc", "1"}},
        {"arcx_photo", {"normal", "1", "0", "/clips/p.jpg", "arcx", "0"}},
    };
    for (const char* lang : {"en", "zh"}) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(QStringLiteral(DIALOG_TRANSLATIONS "/%1_plugin.qm").arg(lang)));
        QCoreApplication::installTranslator(&translator);
        for (const Camera& camera : cameras) {
            const QString name = QStringLiteral("%1_%2").arg(lang, camera.name);
            SCOPED_TRACE(name.toStdString());
            const importer_dialog::DialogArguments parsed = Parse(camera.args);
            PremiereDialog dialog;
            dialog.applyArguments(parsed.options, parsed.source);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            QCoreApplication::processEvents();
            dialog.grab().save(output + "/" + name + ".png");
            const auto problems = TextFitInspector::inspect(&dialog);
            EXPECT_TRUE(problems.isEmpty()) << TextFitInspector::describe(problems).toStdString();
            if (QString(lang) == "zh") {
                const QStringList english = chinese.untranslated(TextFitInspector::shownTexts(&dialog));
                EXPECT_TRUE(english.isEmpty()) << "untranslated: " << english.join(", ").toStdString();
            }
        }
        QCoreApplication::removeTranslator(&translator);
    }
}

}  // namespace
