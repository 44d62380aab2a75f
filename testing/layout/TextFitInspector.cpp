/*
 * Measures the texts of live Qt widgets and lists those that need more pixels than they get. For a
 * window, each visible widget goes to the measuring function of its kind, which compares what the
 * font or style asks for with the room left after clipping and appends to one shared list. Open
 * menus have a pass of their own, because their entries are actions and not widgets. Two helpers
 * gather the texts themselves and turn the problems into readable lines. The sizes are those of
 * the moment, so a window must be shown and laid out before it is inspected.
 */
#include "TextFitInspector.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionMenuItem>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vel_testing {

namespace {

// The protected measures of Qt's widgets, reached through member pointers named in a subclass:
// the widgets are called as what they are, never cast to a class they are not.
struct TabBarAccess : QTabBar {
    // Access rules want a protected member named through the derived class, yet the resulting
    // pointer has the type of a QTabBar member and so works on a plain QTabBar. Calls through it
    // stay virtual where the function is, so a subclass's own tabSizeHint is the one used.
    static constexpr auto sizeHint = &TabBarAccess::tabSizeHint;
    static constexpr auto styleOption = &TabBarAccess::initStyleOption;
};
struct HeaderAccess : QHeaderView {
    static constexpr auto sizeFromContents = &HeaderAccess::sectionSizeFromContents;
};
struct ViewAccess : QAbstractItemView {
    static constexpr auto options = &ViewAccess::viewOptions;
};

// Walks outwards and puts each parent in front, ending with the window even if that has a parent
// itself. A result looks like "QDialog#settings > QGroupBox > QLabel#title".
QString pathOf(const QWidget* widget) {
    QStringList parts;
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        QString part = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty()) part += '#' + w->objectName();
        parts.prepend(part);
    }
    return parts.join(QStringLiteral(" > "));
}

// Whether a widget is shown: it and all its parents up to its window are visible.
bool shown(const QWidget* widget) { return widget->isVisible() && widget->width() > 0 && widget->height() > 0; }

// The width of the widget that its parents up to its window do not cut off at the sides.
int visibleWidth(const QWidget* widget) {
    // Both edges are in the widget's own coordinates, while offset is its origin seen from the
    // parent at hand. A widget 200 wide at x = 150 in a parent 300 wide gets right = 300 - 150 =
    // 150; at x = -20 it gets left = 20.
    int left = 0;
    int right = widget->width();
    QPoint offset(0, 0);
    // The walk meets a scroll area's viewport before the area itself, so the viewport has already
    // clipped the widget when the loop ends there.
    for (const QWidget* w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        const QWidget* parent = w->parentWidget();
        left = std::max(left, -offset.x());
        right = std::min(right, parent->width() - offset.x());
        // Inside a scroll area's content the viewport decides; the user scrolls up and down only.
        if (qobject_cast<const QAbstractScrollArea*>(parent)) break;
    }
    // A widget wholly outside a parent ends with right below left, which counts as 0.
    return std::max(0, right - left);
}

// A doubled ampersand stands for a real one, so it is parked as a control character while the
// single markers are removed: "Save && &Quit" becomes "Save & Quit".
QString withoutMnemonic(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// Both figures are pixels; they are widths except in the height check of wrapped labels.
void add(QList<TextFitProblem>& out, const QWidget* widget, const QString& text, int needed, int room,
         const char* what) {
    out.append({pathOf(widget), text, needed, room, QString::fromLatin1(what)});
}

void inspectLabel(QLabel* label, QList<TextFitProblem>& out) {
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull()) return;
    const int room = std::min(label->width(), visibleWidth(label));
    // Wrapped text can flow into more lines, so its preferred width says nothing about overflow.
    // Height and longest word are checked instead, and one label can yield both problems.
    if (label->wordWrap()) {
        const int height = label->heightForWidth(label->width());
        if (height > label->height())
            add(out, label, text, height, label->height(), "wrapped label taller than its widget");
        // A word longer than the line still overflows; measured with the label's own line breaking.
        const int inner = std::min(label->contentsRect().width() - 2 * label->margin(), room);
        // Follows Qt's own choice for AutoText. Rich text skips the word check, since plain font
        // metrics would measure its tags as words.
        const bool rich =
            label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (!rich && inner > 0) {
            // Lines break only between words here, so the rectangle grows past inner only when a
            // single word does not fit: a 95 px word in 80 px is reported as 95 against 80. The
            // tall rectangle leaves space for many lines.
            const int wrapped =
                label->fontMetrics().boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, text).width();
            if (wrapped > inner) add(out, label, text, wrapped, inner, "word wider than its wrapped label");
        }
        return;
    }
    // QLabel's own measure of its text, margins and indent included.
    const int needed = label->sizeHint().width();
    if (needed > room) add(out, label, text, needed, room, "label");
}

void inspectButton(QAbstractButton* button, QList<TextFitProblem>& out) {
    const QString text = button->text();
    if (text.isEmpty()) return;
    if (auto* tool = qobject_cast<QToolButton*>(button)) {
        // Such a button does not paint its text, so the text needs no room.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
    }
    // The hint covers icon, padding and frame as well as text, so it is held against the whole
    // button and not a text rectangle.
    const int needed = button->sizeHint().width();
    const int room = std::min(button->width(), visibleWidth(button));
    if (needed > room) add(out, button, withoutMnemonic(text), needed, room, "button");
}

void inspectGroupBox(QGroupBox* box, QList<TextFitProblem>& out) {
    const QString title = box->title();
    if (title.isEmpty()) return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = title;
    // A check box takes space beside the title, so the style must know of it to place the label
    // rectangle correctly.
    option.subControls =
        QStyle::SC_GroupBoxLabel | (box->isCheckable() ? QStyle::SC_GroupBoxCheckBox : QStyle::SC_None);
    option.textAlignment = box->alignment();
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const int needed = box->fontMetrics().horizontalAdvance(withoutMnemonic(title));
    // The style's rectangle is clipped to the box first, as a title cannot be seen beyond it.
    const int room = std::min(label.intersected(box->rect()).width(), visibleWidth(box));
    if (needed > room) add(out, box, title, needed, room, "group box title");
}

void inspectTabBar(QTabBar* bar, QList<TextFitProblem>& out) {
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i) || bar->tabText(i).isEmpty()) continue;
        const int needed = (bar->*TabBarAccess::sizeHint)(i).width();
        // A tab scrolled partly or wholly out of the bar keeps only the part inside, so it is
        // reported too.
        const int room = bar->tabRect(i).intersected(bar->rect()).width();
        // A tab that is cut gets this one report and skips the text check below.
        if (needed > room) {
            add(out, bar, bar->tabText(i), needed, room, "tab");
            continue;
        }
        // A style may cap the tab's width below its text: the text is then elided.
        QStyleOptionTab option;
        (bar->*TabBarAccess::styleOption)(&option, i);
        const QRect text = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
        const int textWidth = bar->fontMetrics().horizontalAdvance(withoutMnemonic(bar->tabText(i)));
        if (textWidth > text.width()) add(out, bar, bar->tabText(i), textWidth, text.width(), "tab text");
    }
}

void inspectHeader(QHeaderView* header, QList<TextFitProblem>& out) {
    // The texts come from the model, so a header without one has nothing to measure.
    if (!header->model()) return;
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i) || header->sectionSize(i) == 0) continue;
        const QString text = header->model()->headerData(i, header->orientation()).toString();
        if (text.isEmpty()) continue;
        const QSize hint = (header->*HeaderAccess::sizeFromContents)(i);
        const int needed = header->orientation() == Qt::Horizontal ? hint.width() : hint.height();
        const int room = header->sectionSize(i);
        // A section's hint keeps room for a sort indicator that is not shown.
        const int indicator = header->isSortIndicatorShown()
                                  ? 0
                                  : header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
        // With a hint of 96 px and a hidden 16 px indicator the text needs 80, so a section of 85
        // passes. Only horizontal headers can be reported.
        if (header->orientation() == Qt::Horizontal && needed - indicator > room)
            add(out, header, text, needed - indicator, room, "header section");
    }
}

void inspectItems(QAbstractItemView* view, QList<TextFitProblem>& out) {
    QAbstractItemModel* model = view->model();
    if (!model) return;
    const QRect viewport = view->viewport()->rect();
    // At most 200 rows directly under the root index are measured, which bounds the work on large
    // models. Children of expanded tree rows are not visited.
    const int rows = std::min(model->rowCount(view->rootIndex()), 200);
    const int columns = model->columnCount(view->rootIndex());
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model->index(row, column, view->rootIndex());
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            const QRect rect = view->visualRect(index);
            // visualRect is in viewport coordinates: rows scrolled out of sight are skipped,
            // partly visible ones are measured.
            if (!rect.isValid() || !rect.intersects(viewport)) continue;
            QStyleOptionViewItem option = (view->*ViewAccess::options)();
            option.rect = rect;
            // The delegate's hint includes its margins and any icon or check box, so it is
            // compared with the whole item rectangle.
            const int needed = view->itemDelegate(index)->sizeHint(option, index).width();
            // An item cut by the viewport's right edge, while the view does not scroll sideways, is cut for good.
            const bool scrolls = view->horizontalScrollBar()->maximum() > 0;
            // QRect's right edge is left + width - 1, hence the + 1. An item at 10 that is 200
            // wide ends at 209; with the viewport ending at 149 its room is 149 - 10 + 1 = 140.
            const int room = scrolls ? rect.width() : std::min(rect.right(), viewport.right()) - rect.left() + 1;
            if (needed > room) add(out, view, text, needed, room, "item");
        }
    }
}

// Measures the current text only; longer entries in the list are not looked at.
void inspectCombo(QComboBox* combo, QList<TextFitProblem>& out) {
    const QString text = combo->currentText();
    if (text.isEmpty()) return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.currentText = text;
    option.currentIcon = combo->itemIcon(combo->currentIndex());
    option.iconSize = combo->iconSize();
    option.subControls = QStyle::SC_All;
    // The edit field is what the style leaves beside frame and arrow, so the text is compared with
    // that and not with the full width.
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    int needed = combo->fontMetrics().horizontalAdvance(text);
    // The icon shares the field with the text: 90 px of text and a 16 px icon need 110.
    if (!option.currentIcon.isNull()) needed += combo->iconSize().width() + 4;
    const int room = std::min(field.width(), visibleWidth(combo));
    if (needed > room) add(out, combo, text, needed, room, "combo box");
}

void inspectLineEdit(QLineEdit* edit, QList<TextFitProblem>& out) {
    const QString text = edit->text();
    // In the other echo modes the field does not simply show text(), so measuring it would mean
    // nothing.
    if (text.isEmpty() || edit->echoMode() != QLineEdit::Normal) return;
    // QLineEdit keeps 2 px on each side of its text inside the style's contents rectangle.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
    const int room = contents.width() - 2 * 2;
    const int needed = edit->fontMetrics().horizontalAdvance(text);
    if (needed <= room) return;
    // A field too narrow for its text must show the text's start and carry the whole text as tooltip.
    if (edit->hasFocus()) return;
    // Without a selection selectionStart() is -1, so the cursor alone decides. A selection from
    // the very start is accepted even though it leaves the cursor at its end.
    if (edit->cursorPosition() != 0 && edit->selectionStart() != 0)
        add(out, edit, text, needed, room, "field shows the end of a text it cannot hold");
    else if (!edit->toolTip().contains(text))
        add(out, edit, text, needed, room, "field cut without the whole text as tooltip");
}

void inspectScrollArea(QScrollArea* area, QList<TextFitProblem>& out) {
    const QScrollBar* bar = area->horizontalScrollBar();
    // A maximum above 0 means the content is wider than the viewport. The bar's own visibility is
    // not asked, so sideways scrolling counts even where the bar is hidden.
    if (bar->maximum() > 0)
        add(out, area, QString(), area->widget() ? area->widget()->width() : 0, area->viewport()->width(),
            "scrolls sideways");
}

void inspectMenuBar(QMenuBar* bar, QList<TextFitProblem>& out) {
    for (QAction* action : bar->actions()) {
        if (!action->isVisible() || action->isSeparator()) continue;
        const QRect rect = bar->actionGeometry(action);
        const QString text = withoutMnemonic(action->text());
        const int needed = bar->fontMetrics().horizontalAdvance(text);
        // An entry that runs over the edge keeps the part inside: 60 px starting at 280 in a bar
        // 300 wide leaves 20. The text is compared without the style's padding.
        const int room = rect.intersected(bar->rect()).width();
        if (needed > room) add(out, bar, text, needed, room, "menu bar entry");
    }
}

// The first match wins, so the order matters: QHeaderView is also a QAbstractItemView and has to
// be tested before it, or headers would be measured as items. A widget of no listed kind is passed
// over.
void inspectWidget(QWidget* widget, QList<TextFitProblem>& out) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        inspectLabel(label, out);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        inspectButton(button, out);
    else if (auto* box = qobject_cast<QGroupBox*>(widget))
        inspectGroupBox(box, out);
    else if (auto* bar = qobject_cast<QTabBar*>(widget))
        inspectTabBar(bar, out);
    else if (auto* header = qobject_cast<QHeaderView*>(widget))
        inspectHeader(header, out);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        inspectCombo(combo, out);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        inspectLineEdit(edit, out);
    else if (auto* menuBar = qobject_cast<QMenuBar*>(widget))
        inspectMenuBar(menuBar, out);
    else if (auto* area = qobject_cast<QScrollArea*>(widget))
        inspectScrollArea(area, out);
    else if (auto* view = qobject_cast<QAbstractItemView*>(widget))
        inspectItems(view, out);
}

}  // namespace

QList<TextFitProblem> TextFitInspector::inspect(QWidget* window) {
    QList<TextFitProblem> out;
    // A hidden window gives an empty list, just like one without problems, so callers must show it
    // first.
    if (!shown(window)) return out;
    inspectWidget(window, out);
    for (QWidget* child : window->findChildren<QWidget*>()) {
        // Dialogs and popups owned by this window are windows themselves and need a call of their
        // own.
        if (child->isWindow() || !shown(child)) continue;
        // A combo box's own line edit is measured as the combo box.
        if (qobject_cast<QComboBox*>(child->parentWidget()) && qobject_cast<QLineEdit*>(child)) continue;
        inspectWidget(child, out);
    }
    return out;
}

QList<TextFitProblem> TextFitInspector::inspectMenu(QMenu* menu) {
    QList<TextFitProblem> out;
    // As with windows, a closed menu looks the same as one without problems.
    if (!menu->isVisible()) return out;
    const QFontMetrics metrics = menu->fontMetrics();
    QStyleOptionMenuItem option;
    option.initFrom(menu);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.checkType = QStyleOptionMenuItem::NotCheckable;
    option.maxIconWidth = 0;
    bool icons = false;
    int shortcutWidth = 0;
    // The icon and shortcut columns are shared by the whole menu: one icon or one long shortcut
    // takes room from all entries. Both are therefore gathered before any entry is measured.
    for (QAction* action : menu->actions()) {
        if (!action->icon().isNull()) icons = true;
        const QKeySequence keys = action->shortcut();
        if (!keys.isEmpty())
            shortcutWidth = std::max(shortcutWidth, metrics.horizontalAdvance(keys.toString(QKeySequence::NativeText)));
    }
    if (icons) option.maxIconWidth = menu->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu) + 4;
    option.tabWidth = shortcutWidth;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator()) continue;
        QString text = action->text();
        // Text after a tab is shown in the shortcut column, so it is not part of the label.
        const int tab = text.indexOf(QLatin1Char('\t'));
        if (tab >= 0) text = text.left(tab);
        text = withoutMnemonic(text);
        option.text = text;
        option.icon = action->icon();
        option.checkType =
            action->isCheckable() ? QStyleOptionMenuItem::NonExclusive : QStyleOptionMenuItem::NotCheckable;
        // What the style adds around an item's text, measured where no minimum width binds.
        const int wide = 4000;
        const QSize at =
            menu->style()->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(wide, metrics.height()), menu);
        const QSize atWider =
            menu->style()->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(2 * wide, metrics.height()), menu);
        const QRect rect = menu->actionGeometry(action);
        // A style that adds a constant grows by exactly `wide` between the two measurements. Any
        // other result means the padding cannot be worked out, so the entry is reported with a
        // need of 0.
        if (atWider.width() - at.width() != wide) {
            add(out, menu, text, 0, rect.width(), "menu entry of a width fixed by the style");
            continue;
        }
        // If 4000 comes back as 4052, the style adds 52 around the text, and an entry 200 wide
        // leaves 148 for it.
        const int around = at.width() - wide;
        const int room = rect.width() - around;
        int needed = metrics.horizontalAdvance(text);
        if (!action->shortcut().isEmpty())
            needed += metrics.horizontalAdvance(action->shortcut().toString(QKeySequence::NativeText)) + 12;
        if (needed > room) add(out, menu, text, needed, room, "menu entry");
    }
    return out;
}

// Collects texts whether or not they fit, in widget order with duplicates kept. Mnemonic
// ampersands stay in, and texts made only of white space are dropped.
QStringList TextFitInspector::shownTexts(QWidget* window) {
    QStringList texts;
    auto take = [&texts](const QString& text) {
        if (!text.trimmed().isEmpty()) texts << text;
    };
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren leaves out the window itself, which may be a label or a menu with texts of its
    // own.
    widgets.prepend(window);
    take(window->windowTitle());
    for (QWidget* widget : widgets) {
        // The window passed in is taken even when hidden; anything below it must be visible.
        if (widget != window && (widget->isWindow() || !shown(widget))) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())) {
                // Rich text is entered twice: as the plain words a reader sees, and below as raw
                // markup.
                QTextDocument document;
                document.setHtml(label->text());
                take(document.toPlainText());
                take(label->text());
            } else {
                take(label->text());
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            take(button->text());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // All entries count, not just the current one, since opening the list would show them.
            for (int i = 0; i < combo->count(); ++i) take(combo->itemText(i));
        } else if (auto* bar = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < bar->count(); ++i) take(bar->tabText(i));
        } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            if (header->model())
                for (int i = 0; i < header->count(); ++i)
                    take(header->model()->headerData(i, header->orientation()).toString());
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            if (QAbstractItemModel* model = view->model()) {
                // The same limit of 200 rows as in inspectItems.
                for (int row = 0; row < std::min(model->rowCount(view->rootIndex()), 200); ++row)
                    for (int column = 0; column < model->columnCount(view->rootIndex()); ++column)
                        take(model->index(row, column, view->rootIndex()).data(Qt::DisplayRole).toString());
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // Only the placeholder is taken; what has been typed into the field is left out.
            take(edit->placeholderText());
        } else if (auto* menuBar = qobject_cast<QMenuBar*>(widget)) {
            for (QAction* action : menuBar->actions()) take(action->text());
        }
        if (auto* box = qobject_cast<QGroupBox*>(widget)) take(box->title());
    }
    if (auto* menu = qobject_cast<QMenu*>(window)) {
        for (QAction* action : menu->actions()) {
            // Keeps the part before a tab, which drops a shortcut written into the text.
            if (action->isVisible() && !action->isSeparator()) take(action->text().section(QLatin1Char('\t'), 0, 0));
        }
    }
    return texts;
}

// One line for each problem with no line break at the end; an empty list gives an empty string.
QString TextFitInspector::describe(const QList<TextFitProblem>& problems) {
    QStringList lines;
    for (const TextFitProblem& p : problems)
        lines << QStringLiteral("%1: \"%2\" %3 (needs %4 px, has %5 px)")
                     .arg(p.widget, p.text, p.what)
                     .arg(p.needed)
                     .arg(p.room);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace vel_testing
