// The native file system's shortcuts (symbolic links) and its hand-over of files to the desktop.
#include "base/core/object/iptr.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/text/utf8text.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/os/shell/osshell.h"

namespace Korvane {

bool FNFileSystem::createShortcut(FPath* target, FPath* location) {
    IPtr<FNPath> nativeTarget(getNativePath(target), false);
    IPtr<FNPath> nativeLocation(getNativePath(location), false);
    std::string targetText;
    if (!nativeTarget || !nativeLocation || !getNativeText(*nativeTarget, targetText)) return false;
    FNPath shortcut(*nativeLocation);
    String name(shortcut.name());
    name.append(ConstString(u".lnk"));
    shortcut.setName(static_cast<const ConstString&>(name));
    shortcut.setType(FPath::kShortcut);
    if (!shortcut.makeUniqueName()) return false;
    std::string shortcutText;
    if (!getNativeText(shortcut, shortcutText)) return false;
    if (Os::createLink(targetText, shortcutText) != 0) return false;
    notifyChange(kChangeWritten, &shortcut, nullptr);
    return true;
}

bool FNFileSystem::resolveShortcut(FPath* path) {
    IPtr<FNPath> native(getNativePath(path), false);
    std::string text, target;
    if (!native || !getNativeText(*native, text) || Os::readLink(text, target) != 0 || target.empty()) return false;
    if (target[0] != '/') {
        // A relative link is relative to the folder that holds it.
        const size_t slash = text.find_last_of('/');
        target = (slash == std::string::npos ? std::string() : text.substr(0, slash + 1)) + target;
    }
    String resolved;
    resolved.assignFromUtf8(target.c_str());
    native->setPath(resolved);
    native->setFileType(FFileType());
    return true;
}

bool FNFileSystem::isLinkFile(FPath*) {
    return false;
}

bool FNFileSystem::shellOpen(const String* program, FPath* path) {
    if (!path) return false;
    String full;
    path->getFullPath(full);
    const std::string text = toUtf8(full);
    if (text.empty()) return false;
    if (!program || program->isEmpty()) return Os::openWithDesktop(text) == 0;
    return Os::startProgram(Os::openWithArguments(toUtf8(*program), text)) == 0;
}

bool FNFileSystem::shellOpenDocument(const String& text) {
    const std::string document = toUtf8(text);
    return !document.empty() && Os::openWithDesktop(document) == 0;
}

bool FNFileSystem::showInFileBrowser(FPath* path) {
    IPtr<FNPath> native(getNativePath(path), false);
    if (!native) return false;
    const bool isFolderPath = native->isFolder();
    if (isFolderPath ? !folderExists(native) : !exists(native)) return false;
    // The desktop's opener shows a folder in the file browser; a file is shown through its folder.
    FNPath shown(*native);
    if (!folderExists(&shown) && !shown.makeFolderPath()) return false;
    std::string text;
    return getNativeText(shown, text) && Os::openWithDesktop(text) == 0;
}

} // namespace Korvane
