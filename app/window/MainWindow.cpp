/*
 * Hosts the drawing host's documents in one window: document tabs above the canvas, page tabs
 * below it, a status bar, menus, toolbars and a menu of plug-in commands. User actions run through
 * guarded, which turns exceptions into error messages and then calls refresh. refresh reads the
 * host's state back into the tabs, canvas, labels and action states, and asks plug-ins for their
 * command states only when the toolbars, the selection or the document list changed. A 250 ms
 * timer refreshes whenever the host's revision moves and re-queries command states on every fourth
 * tick. files_ maps each document id to the native file it was opened from or saved to.
 */
#include "MainWindow.h"

#include "app/DocumentFiles.h"
#include "app/HostSession.h"
#include "app/window/HitTest.h"
#include "app/window/HostCalls.h"
#include "app/window/StatusText.h"
#include "host/files/NativeFormat.h"
#include "host/files/SvgExport.h"
#include "host/files/SvgImport.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace mosvik::app {

namespace model = host::model;
using host::EventArg;

namespace {

// Every host-supplied name (steps, pages, plug-in commands) reaches Qt through this conversion.
QString text(const std::u16string& s) {
    return QString::fromStdU16String(s);
}

// The host names its own steps in English; the window shows them as the
// Chinese user interface calls them.
QString stepCaption(const std::u16string& step) {
    // Built once on the first call; a step missing from the map is shown with the host's own text.
    static const std::map<std::u16string, QString> names = {
        {u"Create", QStringLiteral("创建")},         {u"Delete", QStringLiteral("删除")},
        {u"Page width", QStringLiteral("页面宽度")}, {u"Page height", QStringLiteral("页面高度")},
        {u"Group", QStringLiteral("群组")},          {u"Ungroup", QStringLiteral("取消群组")},
        {u"Align", QStringLiteral("对齐")},          {u"Add page", QStringLiteral("插入页面")},
    };
    // The match is exact and case-sensitive, so "Add page" is translated but "add page" appears as
    // the host wrote it.
    const auto found = names.find(step);
    return found != names.end() ? found->second : text(step);
}

// The number counts from 1, so an unnamed page at index 0 is captioned with 1; a named page shows
// only its name.
QString pageCaption(const model::Page& page, int index) {
    return page.name.empty() ? QStringLiteral("页 %1").arg(index + 1) : text(page.name);
}

} // namespace

// Only the front step is named: a verb with steps {"Group", "Create"} gives the verb, a space and
// the caption for "Group"; an empty list gives the bare verb.
QString stepActionText(const QString& verb, const std::vector<std::u16string>& steps) {
    return steps.empty() ? verb : verb + QLatin1Char(' ') + stepCaption(steps.front());
}

// The open filter accepts the native suffix and .svg together; openFile still decides the format
// by content, not by the filter.
QString openFilters() {
    return QStringLiteral("绘图文件 (*.%1 *.svg);;所有文件 (*)").arg(host::files::nativeSuffix);
}

// The chosen filter does not pick the format; saveAs decides it from the suffix of the returned
// path.
QString saveFilters() {
    return QStringLiteral("绘图文件 (*.%1);;SVG 文件，当前页 (*.svg)")
        .arg(host::files::nativeSuffix);
}

// The menus are built before the toolbars, so the lookup passed to CommandBarToolbars can already
// find every menu action.
MainWindow::MainWindow(host::Application& host, QWidget* parent)
    : QMainWindow(parent), host_(host) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("mosvik1 绘图"));
    resize(1100, 760);
    // fail reports errors only through report_; if it is empty, errors are dropped silently.
    report_ = [this](const QString& caption, const QString& message) {
        QMessageBox::critical(this, caption, message);
    };

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    documentTabs_ = new QTabBar(central);
    documentTabs_->setObjectName(QStringLiteral("documentTabs"));
    documentTabs_->setTabsClosable(true);
    documentTabs_->setDocumentMode(true);
    documentTabs_->setExpanding(false);
    canvas_ = new CanvasWidget(host_, central);
    pageTabs_ = new QTabBar(central);
    pageTabs_->setObjectName(QStringLiteral("pageTabs"));
    pageTabs_->setShape(QTabBar::RoundedSouth);
    pageTabs_->setExpanding(false);
    layout->addWidget(documentTabs_);
    // A stretch of 1 gives the canvas all the spare height, so both tab bars keep their natural
    // size.
    layout->addWidget(canvas_, 1);
    layout->addWidget(pageTabs_);
    setCentralWidget(central);

    selectionLabel_ = new QLabel(this);
    selectionLabel_->setObjectName(QStringLiteral("selectionStatus"));
    pointerLabel_ = new QLabel(this);
    pointerLabel_->setObjectName(QStringLiteral("pointerStatus"));
    // The minimum width stops the permanent label from shrinking when the coordinate text gets
    // shorter.
    pointerLabel_->setMinimumWidth(180);
    statusBar()->addWidget(selectionLabel_, 1);
    statusBar()->addPermanentWidget(pointerLabel_);

    buildMenus();
    bars_ = new CommandBarToolbars(*this, host_,
                                   [this](const QString& command) { return hostAction(command); });

    connect(bars_, &CommandBarToolbars::pluginCommand, this,
            [this](const QString& id) { runPluginCommand(id); });
    // The tab data holds the document id, not the index. An index of -1 arrives when the bar is
    // emptied and is ignored. syncDocumentTabs blocks this signal, so it only switches documents
    // on user action.
    connect(documentTabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            switchToDocument(documentTabs_->tabData(index).toULongLong());
    });
    // Closing goes by the id stored in the tab, so it still works after the tabs are rebuilt.
    connect(documentTabs_, &QTabBar::tabCloseRequested, this,
            [this](int index) { closeDocument(documentTabs_->tabData(index).toULongLong()); });
    connect(pageTabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            switchToPage(index);
    });
    connect(canvas_, &CanvasWidget::edited, this, [this] { refresh(); });
    connect(canvas_, &CanvasWidget::pointerMoved, this, [this](QPointF p) {
        // The pointer position is shown in the active document's unit, so both coordinates pass
        // through lengthText with the same unit.
        const int32_t unit = documentUnit(host_, active_);
        pointerLabel_->setText(
            QStringLiteral("x %1  y %2").arg(lengthText(p.x(), unit), lengthText(p.y(), unit)));
    });

    // A real host re-reads document state and asks for command states when
    // it is idle; the plug-in's windows change documents at any time.
    idle_ = new QTimer(this);
    idle_->setInterval(250);
    connect(idle_, &QTimer::timeout, this, [this] {
        // Reading the host copies the drawing: only when something changed.
        if (host_.revision() != shownRevision_)
            refresh();
        // Every fourth 250 ms tick, about once a second, command states are queried even if no
        // revision changed.
        if (++idleTicks_ % 4 == 0)
            refreshCommandStates();
    });
    idle_->start();
    // The first refresh sets up tabs, labels and action states before the timer's first tick.
    refresh();
}

MainWindow::~MainWindow() = default;

// winId creates the native window if it does not exist yet. Passing through uint32_t keeps the low
// 32 bits and reads them as signed, so 0x80000001 becomes -2147483647.
int32_t MainWindow::nativeHandle() {
    return static_cast<int32_t>(static_cast<uint32_t>(winId()));
}

bool MainWindow::startPlugin(HostSession& session) {
    // The handle is given to the host before session.start, so the plug-in can see the main window
    // while it starts.
    host_.setMainWindowHandle(nativeHandle());
    const bool started = session.start();
    // A failed start is reported, but the window keeps running; the refreshes below run either
    // way.
    if (!started)
        report_(QStringLiteral("错误"),
                QStringLiteral("插件无法加载，程序将在没有插件的情况下运行。\n\n%1")
                    .arg(session.pluginError()));
    refresh();
    refreshCommandStates();
    return started;
}

// The action's object name is the command id, so it can be found by name. The handler runs inside
// guarded, so an exception becomes a message and a refresh follows. hostActions_ keeps the last
// action registered for each command.
QAction* MainWindow::addHostAction(QMenu* menu, const QString& hostCommand, const QString& label,
                                   const QKeySequence& shortcut, std::function<void()> handler) {
    auto* action = new QAction(label, this);
    action->setObjectName(hostCommand);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this,
            [this, handler = std::move(handler)] { guarded(handler); });
    if (menu)
        menu->addAction(action);
    hostActions_[hostCommand] = action;
    return action;
}

// refresh looks up several of these command ids and dereferences the result without a null check.
// Every id named there must therefore be registered here.
void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName(QStringLiteral("fileMenu"));
    addHostAction(file, QStringLiteral("file.new"), QStringLiteral("新建"), QKeySequence::New,
                  [this] { newDocument(); });
    addHostAction(file, QStringLiteral("file.open"), QStringLiteral("打开..."), QKeySequence::Open,
                  [this] { openWithDialog(); });
    addHostAction(file, QStringLiteral("file.save"), QStringLiteral("保存"), QKeySequence::Save,
                  [this] { save(active_); });
    addHostAction(file, QStringLiteral("file.saveAs"), QStringLiteral("另存为..."),
                  QKeySequence::SaveAs, [this] { saveAsWithDialog(active_); });
    addHostAction(file, QStringLiteral("file.close"), QStringLiteral("关闭"), QKeySequence::Close,
                  [this] { closeDocument(active_); });
    file->addSeparator();
    addHostAction(file, QStringLiteral("file.quit"), QStringLiteral("退出"), QKeySequence::Quit,
                  [this] { close(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    edit->setObjectName(QStringLiteral("editMenu"));
    addHostAction(edit, QStringLiteral("edit.undo"), QStringLiteral("撤销"), QKeySequence::Undo,
                  [this] { undo(); });
    addHostAction(edit, QStringLiteral("edit.redo"), QStringLiteral("重做"), QKeySequence::Redo,
                  [this] { redo(); });
    edit->addSeparator();
    addHostAction(edit, QStringLiteral("edit.delete"), QStringLiteral("删除"), QKeySequence::Delete,
                  [this] { deleteSelection(); });
    addHostAction(edit, QStringLiteral("edit.selectAll"), QStringLiteral("全选"),
                  QKeySequence::SelectAll, [this] {
                      canvas_->controller().selectAll(active_);
                      refresh();
                  });

    QMenu* view = menuBar()->addMenu(QStringLiteral("视图(&V)"));
    view->setObjectName(QStringLiteral("viewMenu"));
    addHostAction(view, QStringLiteral("view.zoomIn"), QStringLiteral("放大"), QKeySequence::ZoomIn,
                  [this] { canvas_->zoomIn(); });
    addHostAction(view, QStringLiteral("view.zoomOut"), QStringLiteral("缩小"),
                  QKeySequence::ZoomOut, [this] { canvas_->zoomOut(); });
    addHostAction(view, QStringLiteral("view.fitPage"), QStringLiteral("缩放到页面"),
                  QKeySequence(Qt::SHIFT | Qt::Key_F4), [this] { canvas_->fitPage(); });

    QMenu* layout = menuBar()->addMenu(QStringLiteral("版面(&L)"));
    layout->setObjectName(QStringLiteral("layoutMenu"));
    // The new page copies the active page's size, or 210 by 297 when there is none. After the
    // refresh the new page is taken to be the last tab, and that tab is switched to.
    addHostAction(layout, QStringLiteral("page.add"), QStringLiteral("插入页面"), {}, [this] {
        const model::Drawing before = host_.drawing(active_);
        const model::Page* page = activePage(before);
        host_.addPage(active_, page ? page->width : 210, page ? page->height : 297);
        refresh();
        switchToPage(pageTabs_->count() - 1);
    });

    QMenu* tools = menuBar()->addMenu(QStringLiteral("工具(&T)"));
    tools->setObjectName(QStringLiteral("toolsMenu"));
    tools_ = new QActionGroup(this);
    tools_->setExclusive(true);
    // All tools share an exclusive group and Pick starts checked. Each handler only tells the
    // canvas controller which tool to use.
    const std::pair<const char*, std::pair<QString, Tool>> toolList[] = {
        {"tool.pick", {QStringLiteral("挑选工具"), Tool::Pick}},
        {"tool.rectangle", {QStringLiteral("矩形工具"), Tool::Rectangle}},
        {"tool.ellipse", {QStringLiteral("椭圆形工具"), Tool::Ellipse}},
    };
    for (const auto& [command, entry] : toolList) {
        const Tool tool = entry.second;
        QAction* action = addHostAction(tools, QString::fromLatin1(command), entry.first, {},
                                        [this, tool] { canvas_->controller().setTool(tool); });
        action->setCheckable(true);
        action->setChecked(tool == Tool::Pick);
        tools_->addAction(action);
    }
    // Shapes carry no text of their own to type into yet.
    QAction* text =
        addHostAction(tools, QStringLiteral("tool.text"), QStringLiteral("文本工具"), {}, [] {});
    text->setEnabled(false);

    // The menu is filled and enabled later by syncPluginMenu.
    pluginMenu_ = menuBar()->addMenu(QStringLiteral("插件(&P)"));
    pluginMenu_->setObjectName(QStringLiteral("pluginMenu"));
    pluginMenu_->setToolTipsVisible(true);
}

// Returns null for a command that was never registered.
QAction* MainWindow::hostAction(const QString& hostCommand) const {
    const auto found = hostActions_.find(hostCommand);
    return found != hostActions_.end() ? found->second : nullptr;
}

// Returns an empty string for documents without a native file, such as new documents and imported
// SVGs; save treats that as "ask for a path".
QString MainWindow::fileOf(host::DocumentId doc) const {
    const auto found = files_.find(doc);
    return found != files_.end() ? found->second : QString();
}

void MainWindow::fail(const QString& message) {
    if (report_)
        report_(QStringLiteral("错误"), message);
}

// refresh runs even after a failure, so the window shows whatever partial change the host kept.
void MainWindow::guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    } catch (...) {
        fail(QStringLiteral("未知错误"));
    }
    refresh();
}

void MainWindow::refresh() {
    // The timer can fire inside a plug-in's modal loop started from a
    // refresh (a message box during the state query).
    if (refreshing_)
        return;
    refreshing_ = true;
    // The revision is recorded before reading. If the host changes during this refresh, the timer
    // sees a newer revision and refreshes again.
    shownRevision_ = host_.revision();
    try {
        // Copied before syncDocumentTabs updates shownDocuments_, so a change in the open
        // documents can be detected below.
        const auto documentsBefore = shownDocuments_;
        syncDocumentTabs();
        const model::Drawing drawing = active_ ? host_.drawing(active_) : model::Drawing{};
        syncPageTabs(drawing);
        canvas_->setDrawing(active_, drawing);
        selectionLabel_->setText(active_ ? selectionStatus(drawing, documentUnit(host_, active_))
                                         : QStringLiteral("没有打开的文档"));
        syncUndoActions();
        const bool open = active_ != 0;
        // These commands need an open document. Each one must exist in hostActions_.
        for (const char* command : {"file.save", "file.saveAs", "file.close", "edit.selectAll",
                                    "view.zoomIn", "view.zoomOut", "view.fitPage", "page.add"})
            hostAction(QString::fromLatin1(command))->setEnabled(open);
        hostAction(QStringLiteral("edit.delete"))->setEnabled(!drawing.selection.empty());

        // Plug-in command states are queried only on these changes. Otherwise the timer's
        // every-fourth-tick query covers them.
        const bool barsChanged = bars_->sync();
        syncPluginMenu();
        const bool selectionChanged = drawing.selection != shownSelection_;
        shownSelection_ = drawing.selection;
        if (barsChanged || selectionChanged || documentsBefore != shownDocuments_)
            refreshCommandStates();
    } catch (const std::exception& e) {
        // The flag is cleared before fail, because the message box runs a modal loop in which the
        // timer may call refresh again.
        refreshing_ = false;
        fail(QString::fromUtf8(e.what()));
        return;
    }
    refreshing_ = false;
}

// Tabs are rebuilt only when the list of ids changes; their texts and tooltips are updated every
// time. The blocker keeps currentChanged from switching documents while tabs are removed and
// added. files_ entries for documents no longer open are pruned.
void MainWindow::syncDocumentTabs() {
    const auto docs = host_.documents();
    active_ = host_.activeDocument();
    const QSignalBlocker block(documentTabs_);
    if (docs != shownDocuments_) {
        while (documentTabs_->count() > 0)
            documentTabs_->removeTab(0);
        for (host::DocumentId doc : docs) {
            const int index = documentTabs_->addTab(QString());
            documentTabs_->setTabData(index, QVariant::fromValue<qulonglong>(doc));
        }
        shownDocuments_ = docs;
        for (auto it = files_.begin(); it != files_.end();)
            it = std::find(docs.begin(), docs.end(), it->first) == docs.end() ? files_.erase(it)
                                                                              : std::next(it);
    }
    for (int i = 0; i < documentTabs_->count(); ++i) {
        // Tab i matches docs[i] because the tabs were rebuilt from docs whenever the two differed.
        const host::DocumentId doc = docs[static_cast<size_t>(i)];
        documentTabs_->setTabText(i, documentName(host_, doc));
        documentTabs_->setTabToolTip(i, fileOf(doc));
        if (doc == active_)
            documentTabs_->setCurrentIndex(i);
    }
    setWindowTitle(active_ ? QStringLiteral("mosvik1 绘图 - %1").arg(documentName(host_, active_))
                           : QStringLiteral("mosvik1 绘图"));
}

// Tabs are only added or removed at the end, so three tabs for five pages gain two. The blocker
// keeps switchToPage from firing while tabs are adjusted.
void MainWindow::syncPageTabs(const model::Drawing& drawing) {
    const QSignalBlocker block(pageTabs_);
    const int count = static_cast<int>(drawing.pages.size());
    while (pageTabs_->count() > count)
        pageTabs_->removeTab(pageTabs_->count() - 1);
    while (pageTabs_->count() < count)
        pageTabs_->addTab(QString());
    const model::Page* shown = activePage(drawing);
    for (int i = 0; i < count; ++i) {
        const model::Page& page = drawing.pages[static_cast<size_t>(i)];
        pageTabs_->setTabText(i, pageCaption(page, i));
        // This compares addresses: activePage returns a pointer into this same drawing, so exactly
        // one tab can match.
        if (&page == shown)
            pageTabs_->setCurrentIndex(i);
    }
}

void MainWindow::syncUndoActions() {
    QAction* undoAction = hostAction(QStringLiteral("edit.undo"));
    QAction* redoAction = hostAction(QStringLiteral("edit.redo"));
    const auto undoSteps = active_ ? host_.undoSteps(active_) : std::vector<std::u16string>{};
    const auto redoSteps = active_ ? host_.redoSteps(active_) : std::vector<std::u16string>{};
    undoAction->setText(stepActionText(QStringLiteral("撤销"), undoSteps));
    undoAction->setEnabled(!undoSteps.empty());
    redoAction->setText(stepActionText(QStringLiteral("重做"), redoSteps));
    redoAction->setEnabled(!redoSteps.empty());
}

// The id, caption and tooltip of every command are joined with character 1 into a signature, and
// the menu is rebuilt only when it changes. New actions start disabled until applyCommandStates
// enables them.
void MainWindow::syncPluginMenu() {
    const auto commands = host_.pluginCommands();
    QStringList parts;
    for (const auto& c : commands)
        parts << text(c.id) << text(c.caption) << text(c.tooltip);
    const QString signature = parts.join(QChar(1));
    if (signature == pluginMenuSignature_)
        return;
    pluginMenuSignature_ = signature;
    pluginMenu_->clear();
    pluginActions_.clear();
    for (const auto& c : commands) {
        const QString id = text(c.id);
        // An empty caption falls back to the command id as the menu text.
        auto* action = pluginMenu_->addAction(c.caption.empty() ? id : text(c.caption), this,
                                              [this, id] { runPluginCommand(id); });
        action->setObjectName(id);
        action->setToolTip(text(c.tooltip));
        action->setStatusTip(text(c.tooltip));
        action->setEnabled(false);
        pluginActions_.emplace_back(c.id, action);
    }
    pluginMenu_->setEnabled(!commands.empty());
}

void MainWindow::refreshCommandStates() {
    std::map<std::u16string, host::CommandState> states;
    try {
        // If the query throws, the error is reported and an empty map is applied, which disables
        // every plug-in action.
        for (auto& [id, state] : host_.queryPluginCommandStates())
            states[id] = state;
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
    applyCommandStates(states);
}

void MainWindow::applyCommandStates(const std::map<std::u16string, host::CommandState>& states) {
    bars_->applyStates(states);
    for (auto& [id, action] : pluginActions_) {
        const auto found = states.find(id);
        // A command missing from the states is disabled, as is one reported as not enabled.
        action->setEnabled(found != states.end() && found->second.enabled);
    }
}

void MainWindow::runPluginCommand(const QString& commandId) {
    // guarded has already refreshed, but refresh only queries states on certain changes, so they
    // are queried here in any case.
    guarded([&] { host_.raisePluginCommand(commandId.toStdU16String()); });
    refreshCommandStates();
}

host::DocumentId MainWindow::newDocument() {
    host::DocumentId doc = 0;
    guarded([&] {
        // The counter goes up even if the host throws, so the next name skips that number. On
        // failure the function returns 0.
        doc = host_.newDocument(QStringLiteral("未命名-%1").arg(++untitled_).toStdU16String());
    });
    return doc;
}

bool MainWindow::openFile(const QString& path) {
    const QFileInfo info(path);
    model::Drawing drawing;
    QStringList warnings;
    // By content: a native drawing saved under another name ("名片.cdr")
    // opens as well as an SVG does.
    const bool svg = drawingFileKind(path) == DrawingFileKind::Svg;
    try {
        // The file is loaded before the host is touched, so a file that cannot be read never
        // creates a document.
        drawing = svg ? host::files::loadSvg(path, &warnings) : host::files::loadNative(path);
    } catch (const std::exception& e) {
        fail(QStringLiteral("无法打开“%1”。\n\n%2").arg(path, QString::fromUtf8(e.what())));
        return false;
    }
    bool opened = false;
    guarded([&] {
        const host::DocumentId doc =
            host_.openDocument(info.absoluteFilePath().toStdU16String(), std::move(drawing));
        // An SVG is imported: the document gets a native file when saved.
        if (!svg)
            files_[doc] = info.absoluteFilePath();
        opened = true;
    });
    // At most the first 20 warnings are listed, and only if the document actually opened.
    if (opened && !warnings.isEmpty())
        platform::messageBox(this,
                             QStringLiteral("“%1”中有些内容无法读取，已打开能读取的部分：\n\n%2")
                                 .arg(path, warnings.mid(0, 20).join(QLatin1Char('\n'))),
                             QStringLiteral("提示"), platform::MsgIcon::Information);
    return opened;
}

bool MainWindow::save(host::DocumentId doc) {
    if (!doc)
        return false;
    // A document with no recorded file goes through the dialog. The result is true only if a
    // native file is recorded afterwards, so choosing SVG there returns false.
    const QString path = fileOf(doc);
    if (path.isEmpty()) {
        saveAsWithDialog(doc);
        return !fileOf(doc).isEmpty();
    }
    return saveAs(doc, path);
}

bool MainWindow::saveAs(host::DocumentId doc, const QString& path) {
    if (!doc)
        return false;
    // A save counts as new when the path differs from the recorded file, including a first save.
    const bool asNew = fileOf(doc) != path;
    // The second argument is a boolean reference that event handlers can set to cancel. The save
    // stops only if results come back and that flag is true.
    const auto cancelled =
        host_.raiseEvent(com::EvQueryDocumentSave, {EventArg::doc(doc), EventArg::boolRef(false)});
    if (cancelled && (*cancelled)[1].flag)
        return false;
    const std::u16string fileName = path.toStdU16String();
    // The before-save and after-save events carry the same document, the same new-save flag and
    // the same file name.
    host_.raiseEvent(com::EvDocumentBeforeSave,
                     {EventArg::doc(doc), EventArg::boolean(asNew), EventArg::string(fileName)});
    try {
        // The format follows the path's suffix. An SVG receives the drawing as the host returns
        // it.
        if (isSvgPath(path))
            host::files::saveSvg(host_.drawing(doc), path);
        else
            host::files::saveNative(host_.drawing(doc), path);
    } catch (const std::exception& e) {
        fail(QStringLiteral("无法保存“%1”。\n\n%2").arg(path, QString::fromUtf8(e.what())));
        return false;
    }
    // An SVG holds one page of the drawing: the document keeps its own file.
    if (!isSvgPath(path))
        files_[doc] = path;
    host_.raiseEvent(com::EvDocumentAfterSave,
                     {EventArg::doc(doc), EventArg::boolean(asNew), EventArg::string(fileName)});
    refresh();
    return true;
}

bool MainWindow::closeDocument(host::DocumentId doc) {
    if (!doc)
        return false;
    bool closed = false;
    // The host may refuse to close; files_ is cleared only when the close actually happened.
    guarded([&] { closed = host_.closeDocument(doc); });
    if (closed)
        files_.erase(doc);
    return closed;
}

void MainWindow::switchToDocument(host::DocumentId doc) {
    // Switching to the document that is already active raises no events.
    if (!doc || doc == host_.activeDocument())
        return;
    guarded([&] {
        // The previous document gets a deactivate event before the new one is activated and told
        // it is active.
        const host::DocumentId before = host_.activeDocument();
        if (before)
            host_.raiseEvent(com::EvWindowDeactivate,
                             {EventArg::doc(before), EventArg::window(before)});
        host_.activateDocument(doc);
        host_.raiseWindowActivate(doc);
    });
}

void MainWindow::switchToPage(int index) {
    if (!active_ || index < 0)
        return;
    // guarded's refresh then shows the newly active page.
    guarded([&] { activatePage(host_, active_, index); });
}

void MainWindow::undo() {
    if (active_)
        guarded([&] { undoStep(host_, active_); });
}

void MainWindow::redo() {
    if (active_)
        guarded([&] { redoStep(host_, active_); });
}

void MainWindow::deleteSelection() {
    if (active_)
        guarded([&] { canvas_->controller().deleteSelection(active_); });
}

void MainWindow::openWithDialog() {
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, QStringLiteral("打开"), QString(), openFilters());
    // Each file opens on its own: a failure is reported and the rest are still opened.
    for (const QString& path : paths)
        openFile(path);
}

void MainWindow::saveAsWithDialog(host::DocumentId doc) {
    if (!doc)
        return;
    QString suggested = fileOf(doc);
    // With no recorded file, the suggestion is the document name plus the native suffix, for
    // example "未命名-1" followed by "." and the suffix.
    if (suggested.isEmpty())
        suggested = documentName(host_, doc) + QLatin1Char('.') + host::files::nativeSuffix;
    QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("另存为"), suggested, saveFilters());
    if (path.isEmpty())
        return;
    // A path without a suffix gets the native one, so "drawing" is saved as native, never as SVG.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + host::files::nativeSuffix;
    saveAs(doc, path);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    bool cancelled = false;
    try {
        // If the query throws, cancelled stays false and the window still closes.
        cancelled = host_.raiseQueryQuit();
        if (!cancelled)
            host_.raiseQuit();
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
    if (cancelled) {
        event->ignore();
        return;
    }
    // The timer is stopped so it no longer refreshes from the host once the window has accepted
    // closing.
    idle_->stop();
    event->accept();
    emit closed();
}

} // namespace mosvik::app
