/*
 * Keeps a tree of dialogs alongside the command tree, and turns message keys into texts. A dialog
 * enters its parent's list on construction, and a dying parent queues its children for delayed
 * destruction. Activating a push item sends a notification to its father, while the menu search
 * visits only shown, usable children. Message lookup loads a catalog from the resource folder on
 * first use, keeps it in one shared map and fills in the parameters; changing the folder empties
 * that map.
 */
#include "dialogs/QORDialogs.h"
#include "base/QORRegularFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <map>
#include <string>

QOR_DEFINE_METACLASS(QORDialog, QORCommand, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORDlgDialog, QORDialog, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORDlgPushItem, QORDialog, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORDlgSeparatorItem, QORDialog, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORDlgContextualMenu, QORDialog, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORMenuActivateNotification, QORNotification, "QORNull", QOR_HOST_LIBRARY)

// --- QORDialog ---

QORDialog::QORDialog(QORDialog* parent, const QORString& name, int style)
  : QORCommand(parent, name), _DialogParent(parent), _Sensitivity(Active), _Visibility(Shown), _Style(style)
{
  if (_DialogParent) _DialogParent->_DialogChildren.push_back(this);
}

QORDialog::~QORDialog()
{
  if (_DialogParent)
  {
    std::vector<QORDialog*>& siblings = _DialogParent->_DialogChildren;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    _DialogParent = nullptr;
  }
  // The list is swapped into a local one so that nothing a child does can change the vector being
  // walked. Each child forgets this parent before it is queued, because it is destroyed later and
  // would otherwise reach into freed memory to unregister.
  std::vector<QORDialog*> children;
  children.swap(_DialogChildren);
  for (QORDialog* child : children)
  {
    child->_DialogParent = nullptr;
    child->RequestDelayedDestruction();
  }
}

QORDialog* QORDialog::GetChildFromChildNumber(int number) const
{
  if (number < 0 || number >= GetChildCount()) return nullptr;
  return _DialogChildren[static_cast<size_t>(number)];
}

// Looks at each child's own state only, not at its ancestors. The result is a copy holding plain
// pointers without references.
std::vector<QORDialog*> QORDialog::GetShownChildren() const
{
  std::vector<QORDialog*> shown;
  for (QORDialog* child : _DialogChildren)
    if (!child->IsDestructionRequested() && child->_Visibility == Shown && child->_Sensitivity != Inactive)
      shown.push_back(child);
  return shown;
}

// --- QORDlgPushItem ---

QORDlgPushItem::QORDlgPushItem(QORDialog* parent, const QORString& name, int style)
  : QORDialog(parent, name, style), _ActivatePattern(new QORMenuActivateNotification(0))
{
}

QORDlgPushItem::~QORDlgPushItem() { _ActivatePattern->Release(); }

// Refuses with E_FAIL when the item is hidden, inactive or awaiting destruction. Otherwise a fresh
// notification of lifetime -1 is sent, which the dispatch releases; the pattern of lifetime 0
// stays with the item until its destructor.
long QORDlgPushItem::Activate()
{
  if (IsDestructionRequested() || GetSensitivity() == Inactive || GetVisibility() != Shown) return E_FAIL;
  SendNotification(GetFather(), new QORMenuActivateNotification(-1));
  return S_OK;
}

// --- QORDlgContextualMenu ---

QORDlgPushItem* QORDlgContextualMenu::FindItem(const char* itemName) const
{
  if (!itemName) return nullptr;
  // The menu itself is not tested. The children of one dialog are all compared before any of them
  // is opened, and the last one pushed is opened first: with submenus A then B, B's items are
  // tested before A's. An item below a hidden or inactive submenu is not found.
  std::vector<const QORDialog*> todo{this};
  while (!todo.empty())
  {
    const QORDialog* dialog = todo.back();
    todo.pop_back();
    for (QORDialog* child : dialog->GetShownChildren())
    {
      if (child->IsAKindOf(QORDlgPushItem::MetaObject()) && child->GetName() == itemName)
        return static_cast<QORDlgPushItem*>(child);
      todo.push_back(child);
    }
  }
  return nullptr;
}

// --- QORResources ---

namespace
{
std::string& FolderOverride()
{
  // Never deleted, so calls made while static objects are being destroyed still find it; the
  // catalog map below is held the same way.
  static std::string* folder = new std::string();
  return *folder;
}

typedef std::map<std::string, std::string> QORCatalogTexts;

std::map<std::string, QORCatalogTexts>& LoadedCatalogs()
{
  static std::map<std::string, QORCatalogTexts>* catalogs = new std::map<std::string, QORCatalogTexts>();
  return *catalogs;
}

std::string Trim(const std::string& s)
{
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// One line  Key = "text";  with \" \\ \n escapes in the text. A line that does not parse is skipped, so that
// one bad line does not cost the rest of the catalog.
bool ParseLine(const std::string& line, std::string& key, std::string& text)
{
  std::string s = Trim(line);
  if (s.empty() || s[0] == '#') return false;
  size_t eq = s.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(s.substr(0, eq));
  if (key.empty()) return false;
  size_t i = s.find_first_not_of(" \t", eq + 1);
  if (i == std::string::npos || s[i] != '"') return false;
  text.clear();
  for (i++; i < s.size(); i++)
  {
    char c = s[i];
    // An unescaped quote ends the text and whatever follows it is ignored. Without one, i reaches
    // the end of the line and the line is rejected.
    if (c == '"') break;
    if (c == '\\' && i + 1 < s.size())
    {
      char n = s[++i];
      text += n == 'n' ? '\n' : (n == 't' ? '\t' : n);
      continue;
    }
    text += c;
  }
  return i < s.size();
}

const QORCatalogTexts& Catalog(const std::string& name)
{
  std::map<std::string, QORCatalogTexts>& catalogs = LoadedCatalogs();
  auto found = catalogs.find(name);
  if (found != catalogs.end()) return found->second;
  // The entry exists before anything is read, so a refused name or a catalog without usable lines
  // is remembered as empty and not tried again until Reset. The returned reference also lasts only
  // until then.
  QORCatalogTexts& texts = catalogs[name];
  // A name that reaches outside the catalog folder is not a catalog.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find("..") != std::string::npos)
    return texts;
  // Only a regular file is read: a pipe or a device under that name would hold the interactive thread.
  std::string content;
  QORReadRegularFile(QORResources::GetFolder().Std() + "/msg/" + name + ".catalog", content);
  std::istringstream in(content);
  std::string line, key, text;
  // When a key occurs twice, the later line wins.
  while (std::getline(in, line))
    if (ParseLine(line, key, text)) texts[key] = text;
  return texts;
}

std::string Substitute(const std::string& text, const QORUnicodeString* parameters, int count)
{
  std::string out;
  for (size_t i = 0; i < text.size(); i++)
  {
    if (text[i] == '/' && i + 2 < text.size() && text[i + 1] == 'p' && text[i + 2] >= '1' && text[i + 2] <= '9')
    {
      // One digit is read, so "/p12" gives parameter 1 followed by "2". A number above count is
      // dropped from the text, and inserted values are not scanned again.
      int n = text[i + 2] - '0';
      if (parameters && n <= count) out += parameters[n - 1].Std();
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}
} // namespace

namespace
{
// The resources as installed beside this library: the folder of the loaded shared library, then the relative
// path from the library folder to the data folder that the build chose. Found at run time, so that a moved
// prefix still works and no path of the build machine is compiled in. Empty when that folder does not exist.
std::string FolderBesideLibrary()
{
#ifdef QOR_RESOURCE_FROM_LIBDIR
  // The address of this variable lies in the library that contains this code, which lets dladdr
  // name that library's file.
  static const char anchor = 0;
  Dl_info info;
  if (!dladdr(&anchor, &info) || !info.dli_fname || !*info.dli_fname) return std::string();
  char resolved[PATH_MAX];
  if (!realpath(info.dli_fname, resolved)) return std::string();
  std::string folder(resolved);
  const std::string::size_type slash = folder.rfind('/');
  if (slash == std::string::npos) return std::string();
  folder = folder.substr(0, slash + 1) + QOR_RESOURCE_FROM_LIBDIR;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
  return folder;
#else
  return std::string();
#endif
}
} // namespace

// The folder set by SetFolder comes first, then the environment variable, then the folder beside
// the library, then a path relative to the working directory. The first two are checked on each
// call; the third is worked out once.
QORString QORResources::GetFolder()
{
  if (!FolderOverride().empty()) return QORString(FolderOverride());
  if (const char* env = std::getenv("QOR_RESOURCES"))
    if (*env) return QORString(env);
  static const std::string beside = FolderBesideLibrary();
  if (!beside.empty()) return QORString(beside);
  return QORString("./resources");
}

void QORResources::SetFolder(const QORString& folder)
{
  FolderOverride() = folder.Std();
  // Catalogs already loaded came from the previous folder and would go on answering without this.
  QORMsgCatalog::Reset();
}

// --- QORMsgCatalog ---

QORUnicodeString QORMsgCatalog::BuildMessage(const char* catalog, const char* key, const QORUnicodeString* parameters,
                                             int nbParameters, const QORString& defaultText, const char*)
{
  if (!catalog || !key) return QORUnicodeString(defaultText);
  const QORCatalogTexts& texts = Catalog(catalog);
  auto found = texts.find(key);
  if (found == texts.end())
  {
    // A key may repeat its catalog's name: in catalog "Menu", "Menu.Open" is tried as written,
    // then as "Open".
    std::string prefix = std::string(catalog) + ".";
    std::string k(key);
    if (k.compare(0, prefix.size(), prefix) == 0) found = texts.find(k.substr(prefix.size()));
  }
  if (found == texts.end()) return QORUnicodeString(defaultText);
  return QORUnicodeString(Substitute(found->second, parameters, nbParameters < 0 ? 0 : nbParameters));
}

void QORMsgCatalog::Reset() { LoadedCatalogs().clear(); }
