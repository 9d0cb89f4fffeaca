// The application object and the objects that hang off it directly: main
// window, rectangle values, command bars.
#include "ComObject.h"
#include "Objects.h"

#include <QFile>

#include <algorithm>

namespace mosvik::host {

using namespace com;

namespace {

// A null pointer becomes an empty string, so callers treat null and empty text alike.
std::u16string textOf(const char16_t* p) {
    return p ? std::u16string(p) : std::u16string();
}

// Each member runs its body through call under its interface member name; getters for the active
// document, page, layer, selection or shape give null rather than an error when no document is
// active.
class ApplicationObject final : public ComObject<IVGApplication> {
public:
    using ComObject::ComObject;

    HRESULT get_Documents(IVGDocuments** out) override {
        return call("IVGApplication.get_Documents",
                    [&] { *need(out) = newDocumentsObject(state_); });
    }
    // Null, not an error, when no document is active.
    HRESULT get_ActiveDocument(IVGDocument** out) override {
        return call("IVGApplication.get_ActiveDocument", [&] {
            *need(out) = state_->active ? documentObject(state_, state_->active) : nullptr;
        });
    }
    // The page object is built for the drawing's activePage id.
    HRESULT get_ActivePage(IVGPage** out) override {
        return call("IVGApplication.get_ActivePage", [&] {
            const auto& doc = state_->active;
            *need(out) = doc ? newPageObject(state_, doc, doc->drawing.activePage) : nullptr;
        });
    }
    HRESULT get_ActiveLayer(IVGLayer** out) override {
        return call("IVGApplication.get_ActiveLayer", [&] {
            need(out);
            const auto& doc = state_->active;
            *out = doc ? activeLayerObject(state_, doc) : nullptr;
        });
    }
    // The selection object is built with shape id 0 for the active document.
    HRESULT get_ActiveSelection(IVGShape** out) override {
        return call("IVGApplication.get_ActiveSelection", [&] {
            *need(out) = state_->active ? newShapeObject(state_, state_->active, 0) : nullptr;
        });
    }
    HRESULT get_VersionMajor(int32_t* out) override {
        return call("IVGApplication.get_VersionMajor", [&] { *need(out) = state_->version; });
    }
    HRESULT get_AppWindow(IVGAppWindow** out) override {
        return call("IVGApplication.get_AppWindow",
                    [&] { *need(out) = newAppWindowObject(state_); });
    }
    HRESULT get_Optimization(VARIANT_BOOL* out) override {
        return call("IVGApplication.get_Optimization",
                    [&] { *need(out) = state_->optimization ? VARIANT_TRUE : VARIANT_FALSE; });
    }
    // Any value other than VARIANT_FALSE counts as true, not only VARIANT_TRUE.
    HRESULT put_Optimization(VARIANT_BOOL value) override {
        return call("IVGApplication.put_Optimization",
                    [&] { state_->optimization = value != VARIANT_FALSE; });
    }
    // Only counts the calls; Application::refreshCount reads the total.
    HRESULT Refresh() override {
        return call("IVGApplication.Refresh", [&] { ++state_->refreshes; });
    }
    // The sink gains a reference that is held until UnadviseEvents or the Application's
    // destructor. Cookies come from a running counter, so the same sink advised twice gets two
    // cookies and two entries. A null sink fails with E_POINTER.
    HRESULT AdviseEvents(IDispatch* sink, int32_t* cookie) override {
        return call("IVGApplication.AdviseEvents", [&] {
            need(cookie);
            if (!sink)
                fail(E_POINTER, u"no event sink given");
            sink->AddRef();
            const int32_t c = state_->nextCookie++;
            state_->sinks.push_back(HostState::Sink{c, sink});
            *cookie = c;
        });
    }
    // Removes the first entry with this cookie; an unknown cookie fails with E_INVALIDARG.
    HRESULT UnadviseEvents(int32_t cookie) override {
        return call("IVGApplication.UnadviseEvents", [&] {
            auto& sinks = state_->sinks;
            auto it = std::find_if(sinks.begin(), sinks.end(),
                                   [&](const HostState::Sink& s) { return s.cookie == cookie; });
            if (it == sinks.end())
                fail(E_INVALIDARG, u"no event sink is registered with this cookie");
            IDispatch* sink = it->sink;
            sinks.erase(it);
            // The sink's last reference may end it, and its end may call us.
            state_->afterCall([sink] { sink->Release(); });
        });
    }
    // Values are stored as given, with no unit conversion and no checks. The rectangle is a
    // free-standing value that is not tied to any shape.
    HRESULT CreateRect(double x, double y, double width, double height, IVGRect** out) override {
        return call("IVGApplication.CreateRect",
                    [&] { *need(out) = newRectObject(state_, x, y, width, height); });
    }
    // Returns VARIANT_TRUE only when the id is new. A repeated id keeps the caption and tooltip it
    // was first given, returns VARIANT_FALSE and leaves the state untouched. A null or empty id
    // fails with E_INVALIDARG.
    HRESULT AddPluginCommand(const char16_t* commandId, const char16_t* caption,
                             const char16_t* tooltip, VARIANT_BOOL* out) override {
        return call("IVGApplication.AddPluginCommand", [&] {
            need(out);
            const std::u16string id = textOf(commandId);
            if (id.empty())
                fail(E_INVALIDARG, u"empty command id");
            auto& commands = state_->commands;
            const bool known = std::any_of(commands.begin(), commands.end(),
                                           [&](const PluginCommand& c) { return c.id == id; });
            if (!known) {
                commands.push_back(PluginCommand{id, textOf(caption), textOf(tooltip)});
                state_->touch();
            }
            *out = known ? VARIANT_FALSE : VARIANT_TRUE;
        });
    }
    // An id that is not registered gives VARIANT_FALSE rather than an error; touch runs only when
    // a command was really removed.
    HRESULT RemovePluginCommand(const char16_t* commandId, VARIANT_BOOL* out) override {
        return call("IVGApplication.RemovePluginCommand", [&] {
            need(out);
            const std::u16string id = textOf(commandId);
            auto& commands = state_->commands;
            auto it = std::find_if(commands.begin(), commands.end(),
                                   [&](const PluginCommand& c) { return c.id == id; });
            const bool known = it != commands.end();
            if (known) {
                commands.erase(it);
                state_->touch();
            }
            *out = known ? VARIANT_TRUE : VARIANT_FALSE;
        });
    }
    HRESULT get_CommandBars(ICUICommandBars** out) override {
        return call("IVGApplication.get_CommandBars",
                    [&] { *need(out) = newCommandBarsObject(state_); });
    }
    // Up to version 16 a workspace file is a stylesheet applied to the
    // configuration; from 17 an archive merged into it.
    HRESULT ImportWorkspace(const char16_t* fileName) override {
        // An empty name fails with E_INVALIDARG and an unreadable file with E_FAIL naming it. The
        // file is read whole before parsing starts.
        return call("IVGApplication.ImportWorkspace", [&] {
            const std::u16string name = textOf(fileName);
            if (name.empty())
                fail(E_INVALIDARG, u"no workspace file given");
            QFile file(QString::fromStdU16String(name));
            if (!file.open(QIODevice::ReadOnly))
                fail(E_FAIL, u"cannot read the workspace file \"" + name + u"\"");
            const QByteArray bytes = file.readAll();
            // The file is applied to a copy. A WorkspaceError becomes E_FAIL carrying its text and
            // leaves the current workspace as it was. Only after success is the copy stored and
            // the command bars rebuilt from it.
            Workspace next = state_->workspace;
            try {
                if (state_->version <= 16)
                    next.applyStylesheet(bytes.toStdString(),
                                         QFile::encodeName(file.fileName()).toStdString());
                else
                    next.mergeArchive(bytes.toStdString());
            } catch (const WorkspaceError& e) {
                fail(E_FAIL, e.text);
            }
            state_->workspace = std::move(next);
            state_->syncCommandBars();
        });
    }
    HRESULT CreateStructExportOptions(IVGStructExportOptions** out) override {
        return call("IVGApplication.CreateStructExportOptions",
                    [&] { *need(out) = newExportOptionsObject(state_); });
    }
    HRESULT get_ActiveSelectionRange(IVGShapeRange** out) override {
        return call("IVGApplication.get_ActiveSelectionRange", [&] {
            const auto& doc = state_->active;
            *need(out) = doc ? newShapeRangeObject(state_, doc, openDocument(doc).drawing.selection)
                             : nullptr;
        });
    }
    // Gives the last selected shape, or null when no document is active or nothing is selected.
    HRESULT get_ActiveShape(IVGShape** out) override {
        return call("IVGApplication.get_ActiveShape", [&] {
            need(out);
            const auto& doc = state_->active;
            if (!doc || openDocument(doc).drawing.selection.empty()) {
                *out = nullptr;
                return;
            }
            *out = newShapeObject(state_, doc, doc->drawing.selection.back());
        });
    }
    HRESULT CreateStructSaveAsOptions(IVGStructSaveAsOptions** out) override {
        return call("IVGApplication.CreateStructSaveAsOptions",
                    [&] { *need(out) = newSaveAsOptionsObject(state_); });
    }
    HRESULT CreateStructImportOptions(IVGStructImportOptions** out) override {
        return call("IVGApplication.CreateStructImportOptions",
                    [&] { *need(out) = newImportOptionsObject(state_); });
    }
    // Unlike the getters above, this fails with E_FAIL when no document is active, because the
    // empty range must belong to a document.
    HRESULT CreateShapeRange(IVGShapeRange** out) override {
        return call("IVGApplication.CreateShapeRange", [&] {
            need(out);
            if (!state_->active)
                fail(E_FAIL, u"no document is open");
            openDocument(state_->active);
            *out = newShapeRangeObject(state_, state_->active, {});
        });
    }
    HRESULT CreateCMYKColor(double cyan, double magenta, double yellow, double black,
                            IVGColor** out) override {
        return call("IVGApplication.CreateCMYKColor", [&] {
            need(out);
            // Each ink must lie in 0..100 inclusive, so 100.5 fails. The negated test also rejects
            // NaN, since every comparison with NaN is false.
            for (double v : {cyan, magenta, yellow, black})
                if (!(v >= 0 && v <= 100))
                    fail(E_INVALIDARG, u"each ink of a CMYK colour is 0 to 100");
            *out = newColorObject(state_, model::cmyk(cyan, magenta, yellow, black));
        });
    }
    HRESULT CreateRegistrationColor(IVGColor** out) override {
        return call("IVGApplication.CreateRegistrationColor",
                    [&] { *need(out) = newColorObject(state_, model::registration()); });
    }
    // The dash arguments pass through unchecked to newOutlineStyleObject.
    HRESULT CreateOutlineStyle(int32_t dashCount, const int32_t* dashes, int32_t lowerBound,
                               int32_t upperBound, IVGOutlineStyle** out) override {
        return call("IVGApplication.CreateOutlineStyle", [&] {
            *need(out) = newOutlineStyleObject(state_, dashCount, dashes, lowerBound, upperBound);
        });
    }
};

class AppWindowObject final : public ComObject<IVGAppWindow> {
public:
    using ComObject::ComObject;

    // Gives whatever handle was last set through Application::setMainWindowHandle.
    HRESULT get_Handle(int32_t* out) override {
        return call("IVGAppWindow.get_Handle", [&] { *need(out) = state_->windowHandle; });
    }
};

// Holds its own copy of the box; the setters store any value, including a negative width or
// height.
class RectObject final : public ComObject<IVGRect> {
public:
    RectObject(StatePtr state, model::Box box) : ComObject(std::move(state)), box_(box) {}

    HRESULT get_x(double* out) override {
        return call("IVGRect.get_x", [&] { *need(out) = box_.x; });
    }
    HRESULT put_x(double value) override {
        return call("IVGRect.put_x", [&] { box_.x = value; });
    }
    HRESULT get_y(double* out) override {
        return call("IVGRect.get_y", [&] { *need(out) = box_.y; });
    }
    HRESULT put_y(double value) override {
        return call("IVGRect.put_y", [&] { box_.y = value; });
    }
    HRESULT get_Width(double* out) override {
        return call("IVGRect.get_Width", [&] { *need(out) = box_.width; });
    }
    HRESULT put_Width(double value) override {
        return call("IVGRect.put_Width", [&] { box_.width = value; });
    }
    HRESULT get_Height(double* out) override {
        return call("IVGRect.get_Height", [&] { *need(out) = box_.height; });
    }
    HRESULT put_Height(double value) override {
        return call("IVGRect.put_Height", [&] { box_.height = value; });
    }

private:
    model::Box box_;
};

class CommandBarsObject final : public ComObject<ICUICommandBars> {
public:
    using ComObject::ComObject;

    HRESULT get_Count(int32_t* out) override {
        return call("ICUICommandBars.get_Count",
                    [&] { *need(out) = static_cast<int32_t>(state_->bars.size()); });
    }
    // Items are numbered from 1: index 1 gives bars[0], and 0 or any index above the count fails
    // with DISP_E_BADINDEX.
    HRESULT get_Item(int32_t index, ICUICommandBar** out) override {
        return call("ICUICommandBars.get_Item", [&] {
            need(out);
            const auto& bars = state_->bars;
            if (index < 1 || index > static_cast<int32_t>(bars.size()))
                fail(DISP_E_BADINDEX, u"command bar index out of range");
            *out = newCommandBarObject(state_, bars[index - 1]);
        });
    }
    // Gives the first bar whose name matches exactly, case included; no match fails with
    // DISP_E_BADINDEX.
    HRESULT get_ItemByName(const char16_t* name, ICUICommandBar** out) override {
        return call("ICUICommandBars.get_ItemByName", [&] {
            need(out);
            const std::u16string wanted = textOf(name);
            for (const auto& bar : state_->bars)
                if (bar->name == wanted) {
                    *out = newCommandBarObject(state_, bar);
                    return;
                }
            fail(DISP_E_BADINDEX, u"no command bar is named \"" + wanted + u"\"");
        });
    }
};

// Shares the bar's entry with the state. Once the entry is marked deleted, every member goes
// through live() and fails with failGone.
class CommandBarObject final : public ComObject<ICUICommandBar> {
public:
    CommandBarObject(StatePtr state, std::shared_ptr<CommandBarEntry> bar)
        : ComObject(std::move(state)), bar_(std::move(bar)) {}

    HRESULT get_Name(BSTR* out) override {
        return call("ICUICommandBar.get_Name", [&] { *need(out) = allocBstr(live().name); });
    }
    HRESULT get_Caption(BSTR* out) override {
        return call("ICUICommandBar.get_Caption", [&] { *need(out) = allocBstr(live().caption); });
    }
    HRESULT get_Visible(VARIANT_BOOL* out) override {
        return call("ICUICommandBar.get_Visible",
                    [&] { *need(out) = live().visible ? VARIANT_TRUE : VARIANT_FALSE; });
    }
    // Writes the workspace and the shared entry together, so reading the value back needs no
    // syncCommandBars.
    HRESULT put_Visible(VARIANT_BOOL value) override {
        return call("ICUICommandBar.put_Visible", [&] {
            const bool visible = value != VARIANT_FALSE;
            state_->workspace.setVisible(live().guid, visible);
            bar_->visible = visible;
        });
    }
    // Removes the bar from the workspace, then rebuilds the bar list from the workspace.
    HRESULT Delete() override {
        return call("ICUICommandBar.Delete", [&] {
            state_->workspace.removeBar(live().guid);
            state_->syncCommandBars();
        });
    }

private:
    CommandBarEntry& live() {
        if (bar_->deleted)
            failGone();
        return *bar_;
    }
    std::shared_ptr<CommandBarEntry> bar_;
};

} // namespace

// Each factory builds a new object that shares the given state pointer.
IVGApplication* newApplicationObject(const StatePtr& state) {
    return new ApplicationObject(state);
}
IVGAppWindow* newAppWindowObject(const StatePtr& state) {
    return new AppWindowObject(state);
}
IVGRect* newRectObject(const StatePtr& state, double x, double y, double width, double height) {
    return new RectObject(state, model::Box{x, y, width, height});
}
ICUICommandBars* newCommandBarsObject(const StatePtr& state) {
    return new CommandBarsObject(state);
}
ICUICommandBar* newCommandBarObject(const StatePtr& state, std::shared_ptr<CommandBarEntry> bar) {
    return new CommandBarObject(state, std::move(bar));
}

} // namespace mosvik::host
