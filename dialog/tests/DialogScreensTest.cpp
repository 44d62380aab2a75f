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

// Where a button's indicator lies in the dialog.
QRect IndicatorArea(QAbstractButton* button, QWidget* dialog) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    const QRect local = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
    return QRect(button->mapTo(dialog, local.topLeft()), local.size());
}

// How far the brightest or darkest pixel of a button's indicator, as grabbed from the screen,
// stands from the dialog's background grey.
int IndicatorContrast(QAbstractButton* button, const QImage& grab, QWidget* dialog) {
    const QRect area = IndicatorArea(button, dialog);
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

// The face of an indicator, inside its ring: the middle half of its box.
QImage IndicatorFace(QAbstractButton* button, const QImage& grab, QWidget* dialog) {
    const QRect area = IndicatorArea(button, dialog);
    return grab.copy(area.adjusted(area.width() / 4, area.height() / 4, -area.width() / 4, -area.height() / 4))
        .convertToFormat(QImage::Format_Grayscale8);
}

// The spread of grey levels on a face: a mark against its ground, or an even face.
int Spread(const QImage& face) {
    int low = 255, high = 0;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            low = std::min(low, qGray(face.pixel(x, y)));
            high = std::max(high, qGray(face.pixel(x, y)));
        }
    }
    return high - low;
}

// Every radio button and the check box, enabled and disabled, grabbed checked and unchecked: a
// checked one carries a mark on its face (a dot, a tick), an unchecked one an even face, so the two
// states are told apart at a glance and neither reads as the other.
TEST(DialogScreensTest, CheckedAndUncheckedIndicatorsDifferOnScreen) {
    const QString output = QStringLiteral(DIALOG_TEST_OUTPUT "/indicators");
    QDir().mkpath(output);
    const importer_dialog::DialogArguments parsed = Parse({"normal", "1", "1", "/clips/x.mp4", "arcx", "1"});
    PremiereDialog dialog;
    dialog.applyArguments(parsed.options, parsed.source);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->isCheckable()) buttons << button;
    }
    ASSERT_EQ(buttons.size(), 5);
    for (const bool enabled : {true, false}) {
        for (QAbstractButton* button : buttons) {
            const std::string name = (button->text() + (enabled ? " enabled" : " disabled")).toStdString();
            SCOPED_TRACE(name);
            for (QAbstractButton* each : buttons) each->setEnabled(enabled);
            QImage faces[2];
            for (const bool checked : {false, true}) {
                // A radio button is unchecked by checking another one.
                QAbstractButton* other = button == buttons.first() ? buttons[1] : buttons.first();
                if (!checked && qobject_cast<QRadioButton*>(button)) other->setChecked(true);
                button->setChecked(checked);
                ASSERT_EQ(button->isChecked(), checked);
                QCoreApplication::processEvents();
                const QImage grab = dialog.grab().toImage();
                grab.copy(IndicatorArea(button, &dialog).adjusted(-2, -2, 2, 2))
                    .scaled(64, 64)
                    .save(QStringLiteral("%1/%2 %3.png")
                              .arg(output, QString::fromStdString(name), checked ? "checked" : "unchecked"));
                faces[checked] = IndicatorFace(button, grab, &dialog);
            }
            EXPECT_LE(Spread(faces[0]), 30) << "an unchecked face shows a mark";
            EXPECT_GE(Spread(faces[1]), enabled ? 90 : 45) << "a checked face shows no mark";
        }
    }
}

}  // namespace
