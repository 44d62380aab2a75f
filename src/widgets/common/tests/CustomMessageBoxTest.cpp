// Message boxes answered by the modal-box responder: icon, title, text, translated button
// captions in order, no context-help button, and the clicked button as the result.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <functional>

#include "ModalBoxResponder.h"
#include "widgets/common/CustomMessageBox.h"

using studio::CustomMessageBox;

namespace {

// Renames "OK" in the message box's own translation context only.
class RenamingTranslator : public QTranslator {
public:
    // QTranslator reports itself empty while no file is loaded; this one answers from code, so it
    // has to say otherwise.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* = nullptr, int = -1) const override {
        if (qstrcmp(context, "studio::CustomMessageBox") == 0 && qstrcmp(sourceText, "OK") == 0) {
            return QStringLiteral("Okay then");
        }
        // A null string means that this translator has no entry, so Qt goes on to the next one and
        // in the end to the source text. That is why "Cancel" keeps its caption while "OK"
        // changes.
        return QString();
    }
};

using Operation = std::function<QMessageBox::StandardButton(QWidget*, const QString&, const QString&,
                                                            QMessageBox::StandardButtons, QMessageBox::StandardButton)>;

// One signature fits all four static functions, so the same checks can run over a table of them;
// the name serves the title and the failure trace.
struct OperationCase {
    const char* name;
    Operation run;
    QMessageBox::Icon icon;
};

// One set of buttons with the caption to click and the result expected from it. The captions are
// compared as an ordered list, so a changed order fails as well as a changed text.
struct ButtonsCase {
    QMessageBox::StandardButtons buttons;
    QStringList captions;  // in the order the box holds them
    QString click;
    QMessageBox::StandardButton result;
};

struct CustomMessageBoxTest : ::testing::Test {
    void SetUp() override { QApplication::installTranslator(&translator); }
    // The application holds just a pointer to the translator, so it is taken out before the
    // fixture and its member go.
    void TearDown() override { QApplication::removeTranslator(&translator); }
    RenamingTranslator translator;
};

}  // namespace

// Runs 4 operations over 5 button cases, which makes 20 boxes. The button sets that appear twice
// are clicked differently each time, so a result fixed by the set instead of the click would fail.
TEST_F(CustomMessageBoxTest, EachOperationShowsItsIconTextAndTranslatedButtonsAndReturnsTheClickedOne) {
    const OperationCase operations[] = {
        {"information", &CustomMessageBox::information, QMessageBox::Information},
        {"warning", &CustomMessageBox::warning, QMessageBox::Warning},
        {"critical", &CustomMessageBox::critical, QMessageBox::Critical},
        {"question", &CustomMessageBox::question, QMessageBox::Question},
    };
    const ButtonsCase buttonSets[] = {
        {QMessageBox::Ok, {"Okay then"}, "Okay then", QMessageBox::Ok},
        {QMessageBox::Ok | QMessageBox::Cancel, {"Okay then", "Cancel"}, "Cancel", QMessageBox::Cancel},
        {QMessageBox::Ok | QMessageBox::Cancel, {"Okay then", "Cancel"}, "Okay then", QMessageBox::Ok},
        {QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
         {"Save", "Cancel", "Discard"},
         "Discard",
         QMessageBox::Discard},
        {QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
         {"Save", "Cancel", "Discard"},
         "Save",
         QMessageBox::Save},
    };
    QWidget parent;
    for (const OperationCase& op : operations) {
        for (const ButtonsCase& set : buttonSets) {
            SCOPED_TRACE(std::string(op.name) + " clicking " + set.click.toStdString());
            vel_testing::ModalBoxResponder responder;
            // Armed before the box opens, because the call below blocks in the box's own event
            // loop until something answers it.
            responder.arm(set.click);
            const QMessageBox::StandardButton result =
                op.run(&parent, QStringLiteral("Title of %1").arg(op.name), QStringLiteral("The text."), set.buttons,
                       QMessageBox::NoButton);
            // Asserted before the rest, since what the responder has seen means nothing if it
            // never answered a box.
            ASSERT_TRUE(responder.answered()) << responder.error().toStdString();
            EXPECT_EQ(result, set.result);
            const auto& seen = responder.seen();
            // Shows that the box is of the derived class and not a plain QMessageBox, whose
            // captions would come from another translation context.
            EXPECT_EQ(seen.className, QStringLiteral("studio::CustomMessageBox"));
            EXPECT_EQ(seen.icon, int(op.icon));
            EXPECT_EQ(seen.title, QStringLiteral("Title of %1").arg(op.name));
            EXPECT_EQ(seen.text, QStringLiteral("The text."));
            EXPECT_EQ(seen.buttons, set.captions);
            EXPECT_FALSE(seen.flags.testFlag(Qt::WindowContextHelpButtonHint));
        }
    }
}

// The default is Ok but Cancel is clicked, so a call that returned its default button would fail
// here.
TEST_F(CustomMessageBoxTest, WorksWithoutAParentAndWithADefaultButton) {
    vel_testing::ModalBoxResponder responder;
    responder.arm(QStringLiteral("Cancel"));
    EXPECT_EQ(CustomMessageBox::question(nullptr, QStringLiteral("Quit"), QStringLiteral("Leave now?"),
                                         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok),
              QMessageBox::Cancel);
    ASSERT_TRUE(responder.answered()) << responder.error().toStdString();
    EXPECT_EQ(responder.seen().buttons, QStringList({"Okay then", "Cancel"}));
}

TEST_F(CustomMessageBoxTest, AShortTextStillLeavesRoomForTheWholeTitle) {
    const QString title = QStringLiteral("Velmora Studio for ARC X");
    int width = 0;
    QTimer watch;
    // The call below does not return while the box is open, but its event loop still serves
    // timers. This one therefore looks for the box from inside, notes its width and clicks a
    // button to end it.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<CustomMessageBox*>(QApplication::activeModalWidget());
        // Ticks that come before the box is up are passed over; the next one tries again 10 ms
        // later.
        if (!box || !box->isVisible()) return;
        width = box->width();
        box->buttons().first()->click();
    });
    watch.start(10);
    CustomMessageBox::warning(nullptr, title, QStringLiteral("No."));
    watch.stop();
    // The title in the application's font, and room for a frame's icon and three buttons.
    EXPECT_GE(width, QFontMetrics(QApplication::font()).horizontalAdvance(title) + 150);
}

// The box has to end even though no button matches, or the call would block the test for good;
// NoButton as the result shows that it ended without a click.
TEST_F(CustomMessageBoxTest, ResponderReportsAButtonTheBoxDoesNotHave) {
    vel_testing::ModalBoxResponder responder;
    responder.arm(QStringLiteral("Retry"));
    EXPECT_EQ(CustomMessageBox::warning(nullptr, QStringLiteral("T"), QStringLiteral("X")), QMessageBox::NoButton);
    EXPECT_FALSE(responder.answered());
    EXPECT_FALSE(responder.error().isEmpty());
}

TEST_F(CustomMessageBoxTest, ResponderFailsAtTheDeadlineWhenNoDialogComes) {
    vel_testing::ModalBoxResponder responder;
    responder.arm(QStringLiteral("OK"));
    // No box is opened at all, so the wait must give up by itself after 200 ms and leave a reason
    // in error().
    EXPECT_FALSE(responder.waitAnswered(200));
    EXPECT_FALSE(responder.error().isEmpty());
}

// A plain TEST without the fixture, so the renaming translator is not installed and "OK" keeps its
// source text.
TEST(CustomMessageBox, StandardButtonCaptions) {
    // NoButton has a caption of its own. QMessageBox::Escape is a flag that marks a button and not
    // a button itself, so it stands for the values that fall through to "Unknown".
    const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
        {QMessageBox::NoButton, "NoButton"},
        {QMessageBox::Ok, "OK"},
        {QMessageBox::Save, "Save"},
        {QMessageBox::SaveAll, "Save All"},
        {QMessageBox::Open, "Open"},
        {QMessageBox::Yes, "Yes"},
        {QMessageBox::YesToAll, "Yes to All"},
        {QMessageBox::No, "No"},
        {QMessageBox::NoToAll, "No to All"},
        {QMessageBox::Abort, "Abort"},
        {QMessageBox::Retry, "Retry"},
        {QMessageBox::Ignore, "Ignore"},
        {QMessageBox::Close, "Close"},
        {QMessageBox::Cancel, "Cancel"},
        {QMessageBox::Discard, "Discard"},
        {QMessageBox::Help, "Help"},
        {QMessageBox::Apply, "Apply"},
        {QMessageBox::Reset, "Reset"},
        {QMessageBox::RestoreDefaults, "RestoreDefaults"},
        {QMessageBox::Escape, "Unknown"},
    };
    for (const auto& c : captions) {
        EXPECT_EQ(CustomMessageBox::standardButtonText(c.first), QString::fromLatin1(c.second)) << c.second;
    }
}
