// The settings dialog in English and Chinese, for cameras that offer each stabilisation label: no
// text wider than its room, and in Chinese every text that the translation file translates shown
// translated. The grabs go to the test output's "screens" folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTranslator>
#include <algorithm>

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

// How far the brightest or darkest pixel of a button's indicator, as grabbed from the screen,
// stands from the dialog's background grey.
int IndicatorContrast(QAbstractButton* button, const QImage& grab, QWidget* dialog) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    const QRect local =
        button->style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator,
                                        &option, button);
    const QRect area(button->mapTo(dialog, local.topLeft()), local.size());
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) most = std::max(most, std::abs(qGray(grab.pixel(x, y)) - 35));
    }
    return most;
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
            const QImage grab = dialog.grab().toImage();
            grab.save(output + "/" + name + ".png");
            // An unselected choice shows its ring against the dark background, enabled or not.
            int unselected = 0;
            for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
                if (!button->isCheckable() || button->isChecked() || !button->isVisible()) continue;
                ++unselected;
                EXPECT_GE(IndicatorContrast(button, grab, &dialog), button->isEnabled() ? 100 : 45)
                    << button->text().toStdString();
            }
            EXPECT_GT(unselected, 0);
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
