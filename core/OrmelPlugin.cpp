/*
 * Implements the plug-in object the host loads. It is a hand-written IUnknown/IDispatch that
 * answers the host's lifecycle calls and receives application events through Invoke. Load keeps an
 * application reference and StartSession subscribes to events. The start event then registers the
 * command table and installs the toolbar, and plug-in command events reach ExecuteCommand, which
 * opens a tool window or runs a direct command on a hidden form. End sets FEnded, which makes
 * later lifecycle calls and events return at once. The lifecycle calls and command handlers catch
 * their own exceptions.
 */
#include "OrmelPlugin.h"

#include "convert/ConvertTo.h"
#include "core/SessionErrorBox.h"
#include "core/ToolbarInstaller.h"
#include "core/host/HostError.h"
#include "core/host/HostEvents.h"
#include "core/host/HostOps.h"
#include "core/host/Variants.h"
#include "export/OnekeyPS.h"
#include "export/ToJPG.h"
#include "framework/AllCommand.h"
#include "framework/MainForm.h"
#include "framework/ToolkitApplication.h"
#include "marks/CropMark.h"
#include "platform/DebugOutput.h"
#include "qr/Qrcode.h"

#include <exception>
#include <memory>

namespace mosvik {

using namespace com;

namespace {

// A HostError carries its own UTF-16 message; the what() text of any other exception is read as
// UTF-8.
std::u16string errorText(const std::exception& e) {
    if (auto* host = dynamic_cast<const HostError*>(&e))
        return host->message();
    return fromUtf8(e.what());
}

// Runs a command-handling operation: any error ends it with E_UNEXPECTED.
// The user sees nothing; a developer finds the reason on the debug channel,
// since the host ignores what an event sink returns.
template <class F> HRESULT quietly(const char* operation, F&& work) {
    try {
        work();
        return S_OK;
    } catch (const std::exception& e) {
        platform::debugOutput(QString::fromLatin1(operation) + QStringLiteral(": ") +
                              QString::fromStdU16String(errorText(e)));
    } catch (...) {
        platform::debugOutput(QString::fromLatin1(operation) + QStringLiteral(": unknown error"));
    }
    // Reached only after one of the catches has logged the error.
    return E_UNEXPECTED;
}

// The launcher's buttons for tools that build on the framework; the
// launcher itself cannot name them.
void registerLauncherWindows() {
    // The first argument is the launcher's button name; "btn1" there opens TfConvertTo.
    SetLauncher("btn_ToJPG", &TfMain::Open<TfToJPG>);
    SetLauncher("btn1", &TfMain::Open<TfConvertTo>);
}

} // namespace

// FCommands is filled from commandTable() once. Registering, unregistering, updating and executing
// all walk this same list.
OrmelPlugin::OrmelPlugin() : FCommands(commandTable()) {
    registerLauncherWindows();
}

OrmelPlugin::~OrmelPlugin() = default;

// Only IUnknown, IDispatch and IVGAppPlugin are answered, all with the same pointer. On
// E_NOINTERFACE, *out is left as the caller passed it.
HRESULT OrmelPlugin::QueryInterface(const GUID* iid, void** out) {
    if (!iid || !out)
        return E_POINTER;
    if (*iid == IID_IUnknown || *iid == IID_IDispatch || *iid == IID_IVGAppPlugin) {
        *out = static_cast<IVGAppPlugin*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

uint32_t OrmelPlugin::AddRef() {
    return static_cast<uint32_t>(++FRefCount);
}

// Never destroys: the object's life is StopSession/Unload, not the count.
uint32_t OrmelPlugin::Release() {
    return static_cast<uint32_t>(--FRefCount);
}

// Type information and name lookup are refused; Invoke dispatches on the numeric event identifiers
// alone.
HRESULT OrmelPlugin::GetTypeInfoCount(uint32_t*) {
    return E_NOTIMPL;
}
HRESULT OrmelPlugin::GetTypeInfo(uint32_t, uint32_t, void**) {
    return E_NOTIMPL;
}
HRESULT OrmelPlugin::GetIDsOfNames(const GUID*, char16_t**, uint32_t, uint32_t, int32_t*) {
    return E_NOTIMPL;
}

HRESULT OrmelPlugin::Invoke(int32_t dispId, const GUID*, uint32_t, uint16_t, DispParams* args,
                            Variant*, void*, uint32_t*) {
    // An ended object has no host to act on.
    if (FEnded || !FApplication)
        return S_OK;
    // Each event is handled only when its argument count matches; otherwise it is dropped.
    const uint32_t count = argumentCount(args);
    switch (dispId) {
    case EvStart:
        // Commands and toolbar are set up on this event, not in StartSession, which only
        // subscribes.
        InstallToolbar();
        break;
    case EvOnPluginCommand:
        if (count == 1)
            quietly("ExecuteCommand", [&] { ExecuteCommand(variantText(argument(args, 0))); });
        break;
    case EvOnUpdatePluginCommand:
        if (count == 3) {
            // Argument 1 must be a by-reference boolean that receives the reply, and argument 0 is
            // the command identifier; argument 2 is not read.
            if (VARIANT_BOOL* enabled = variantBoolRef(argument(args, 1)))
                quietly("UpdateCommand",
                        [&] { UpdateCommand(variantText(argument(args, 0)), enabled); });
        }
        break;
    default:
        break;
    }
    // Every event answers S_OK, whether it was handled or not.
    return S_OK;
}

HRESULT OrmelPlugin::Load(IVGApplication* application) {
    // Once the object has ended, it refuses a new application.
    if (FEnded)
        return E_UNEXPECTED;
    try {
        // A second Load gives back the extra reference taken by the first before it takes a new
        // one.
        if (FExtraReference && FApplication)
            FApplication->Release();
        FExtraReference = false;
        FApplication = ComPtr<IVGApplication>(application);
        if (application) {
            // FExtraReference records this AddRef, so End or the next Load releases it exactly
            // once.
            application->AddRef();
            FExtraReference = true;
        }
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT OrmelPlugin::StartSession() {
    if (FEnded)
        return S_OK;
    // Failures are shown in a session box, not returned: the call still answers S_OK, with
    // FEventCookie at 0.
    try {
        if (!FApplication)
            throw HostError(E_UNEXPECTED, u"没有宿主应用程序对象");
        FEventCookie = host_ops::adviseEvents(FApplication.get(), this);
    } catch (const std::exception& e) {
        FEventCookie = 0;
        showSessionErrorBox(u"StartSession", errorText(e));
    } catch (...) {
        FEventCookie = 0;
        showSessionErrorBox(u"StartSession", u"未知错误");
    }
    return S_OK;
}

HRESULT OrmelPlugin::StopSession() {
    if (FEnded)
        return S_OK;
    // The order is: unsubscribe, remove the commands, then end. A failure in either earlier step
    // skips End, so the object stays live and a later Unload can still end it.
    try {
        if (!FApplication)
            throw HostError(E_UNEXPECTED, u"没有宿主应用程序对象");
        host_ops::unadviseEvents(FApplication.get(), FEventCookie);
        FEventCookie = 0;
        UnregisterCommands();
        End();
    } catch (const std::exception& e) {
        showSessionErrorBox(u"StopSession", errorText(e));
    } catch (...) {
        showSessionErrorBox(u"StopSession", u"未知错误");
    }
    return S_OK;
}

HRESULT OrmelPlugin::Unload() {
    // Ends the object when StopSession did not. A second Unload, or one after StopSession, does
    // nothing.
    if (FEnded || !FApplication)
        return S_OK;
    try {
        End();
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// FEnded is set first, then the toolbar handle is dropped, then the extra reference is released,
// then the application pointer.
void OrmelPlugin::End() {
    FEnded = true;
    FCommandBar.reset();
    if (FExtraReference && FApplication)
        FApplication->Release();
    FExtraReference = false;
    FApplication.reset();
}

void OrmelPlugin::RegisterCommands() {
    for (const auto& entry : FCommands) {
        // The stored text holds the caption and tooltip together; splitStoredText separates them.
        const auto text = splitStoredText(entry.storedText);
        VARIANT_BOOL reply = VARIANT_FALSE;
        // The host's boolean reply is not read. Only a failing status stops the loop, which leaves
        // the commands before it registered.
        check(FApplication, FApplication->AddPluginCommand(entry.id.c_str(), text.caption.c_str(),
                                                           text.tooltip.c_str(), &reply));
    }
}

void OrmelPlugin::UnregisterCommands() {
    for (const auto& entry : FCommands) {
        VARIANT_BOOL reply = VARIANT_FALSE;
        // As in registration, a failing status stops the loop and leaves the remaining commands
        // registered.
        check(FApplication, FApplication->RemovePluginCommand(entry.id.c_str(), &reply));
    }
}

// A command of this plug-in is enabled exactly when at least one document is open. An identifier
// not in the table leaves *enabled as the host set it.
void OrmelPlugin::UpdateCommand(const std::u16string& commandId, VARIANT_BOOL* enabled) {
    for (const auto& entry : FCommands) {
        if (entry.id == commandId) {
            *enabled =
                host_ops::documentCount(FApplication.get()) > 0 ? VARIANT_TRUE : VARIANT_FALSE;
            return;
        }
    }
}

namespace {

// A new tool window per request, floating over the host; one that gave up in
// its own creation check is never shown.
template <class T> void openWindow(IVGApplication* app) {
    if (T* window = TTBaseForm::create<T>(Application(), app))
        window->show();
}

} // namespace

HRESULT OrmelPlugin::ExecuteCommand(const std::u16string& commandId) {
    // Any failure is logged by quietly and returned as E_UNEXPECTED; an identifier that is not in
    // the table does nothing.
    return quietly("ExecuteCommand", [&] {
        IVGApplication* app = FApplication.get();
        // The owner handle is refreshed from the host's main window on every request, before any
        // window is created.
        Application().SetOwnerHandle(host_ops::mainWindowHandle(app));
        // Direct commands run on it. It is never shown, and it goes with the
        // request rather than piling up one per request with an application
        // reference each.
        std::unique_ptr<TfAllCommand> hidden(TTBaseForm::create<TfAllCommand>(Application(), app));
        // Only the first entry that matches is handled, because the loop returns after it.
        for (const auto& entry : FCommands) {
            if (entry.id != commandId)
                continue;
            switch (entry.action) {
            case CommandAction::MainWindow:
                openWindow<TfMain>(app);
                break;
            case CommandAction::PageAdaptation:
                hidden->PageAdaptation();
                break;
            case CommandAction::SuperUndo:
                hidden->SuperUndo();
                break;
            case CommandAction::SuperRedo:
                hidden->SuperRedo();
                break;
            case CommandAction::ImageExport:
                openWindow<TfToJPG>(app);
                break;
            case CommandAction::Convert:
                openWindow<TfConvertTo>(app);
                break;
            case CommandAction::OnekeyPS:
                openWindow<TfOnekeyPS>(app);
                break;
            case CommandAction::CropMarks:
                openWindow<TfCropMark>(app);
                break;
            case CommandAction::Qrcode:
                openWindow<TfQrcode>(app);
                break;
            case CommandAction::SelectSimilar:
                // This tool's window is not part of this build yet.
                break;
            }
            return;
        }
    });
}

HRESULT OrmelPlugin::InstallToolbar() {
    // Commands are registered before the toolbar, so a registration failure leaves no toolbar. A
    // null result from installToolbarWorkspace keeps any earlier bar.
    return quietly("InstallToolbar", [&] {
        RegisterCommands();
        if (auto bar = installToolbarWorkspace(FApplication.get()))
            FCommandBar = std::move(bar);
    });
}

} // namespace mosvik
