// CDialogBuilder: skin XML (pugixml) into a control tree.
#include "ui/builder.h"

#include <stdlib.h>
#include <pugixml.hpp>

#include "ui/kit.h"

namespace DuiLib {

// Turns a skin, given as XML text or as a resource file name, into a tree of controls. The Create
// overload that takes a source parses it into the document held in Impl and then calls the other
// overload, which can be called again to build another tree from the same document. For a Window
// root, that one hands window settings and shared resources to the paint manager before
// TreeBuilder runs, because the tree looks up default attributes there. TreeBuilder recurses
// through the elements, and an Include element starts a fresh CDialogBuilder with the same
// callback, manager and parent.
struct CDialogBuilder::Impl {
    pugi::xml_document doc;
    bool loaded = false;
};

CDialogBuilder::CDialogBuilder() : m_impl(new Impl) {}
CDialogBuilder::~CDialogBuilder() {
    delete m_impl;
}

bool CDialogBuilder::IsLoaded() const {
    return m_impl->loaded;
}

// Answers nullptr for a null or unknown name, which lets TreeBuilder ask the callback next; a
// callback therefore cannot replace a class listed here. The caller owns the new control.
CControlUI* CDialogBuilder::CreateKitControl(LPCTSTR pstrClass) {
    const char* c = pstrClass ? pstrClass : "";
    auto is = [&](const char* n) { return StrEqNoCase(c, n); };
    if (is("Control")) return new CControlUI;
    if (is("Container")) return new CContainerUI;
    if (is("VerticalLayout")) return new CVerticalLayoutUI;
    if (is("HorizontalLayout")) return new CHorizontalLayoutUI;
    if (is("TabLayout")) return new CTabLayoutUI;
    if (is("Label")) return new CLabelUI;
    if (is("Text")) return new CTextUI;
    if (is("Button")) return new CButtonUI;
    if (is("Option")) return new COptionUI;
    if (is("CheckBox")) return new CCheckBoxUI;
    if (is("Edit")) return new CEditUI;
    if (is("RichEdit")) return new CRichEditUI;
    if (is("Combo")) return new CComboUI;
    if (is("List")) return new CListUI;
    if (is("ListHeader")) return new CListHeaderUI;
    if (is("ListHeaderItem")) return new CListHeaderItemUI;
    if (is("ListElement") || is("ListLabelElement")) return new CListLabelElementUI;
    if (is("ListTextElement")) return new CListTextElementUI;
    if (is("ListContainerElement")) return new CListContainerElementUI;
    return nullptr;
}

namespace {

// Attribute names are matched with case, unlike the element names, and names not listed are
// skipped.
void ApplyWindowAttributes(const pugi::xml_node& window, CPaintManagerUI* pm) {
    for (const pugi::xml_attribute& a : window.attributes()) {
        const char* name = a.name();
        const char* value = a.value();
        if (strcmp(name, "size") == 0) {
            SIZE sz = ParseSize(value);
            pm->SetInitSize(sz.cx, sz.cy);
        } else if (strcmp(name, "sizebox") == 0) {
            pm->SetSizeBox(ParseRect(value));
        } else if (strcmp(name, "caption") == 0) {
            pm->SetCaptionRect(ParseRect(value));
        } else if (strcmp(name, "roundcorner") == 0) {
            SIZE sz = ParseSize(value);
            pm->SetRoundCorner(sz.cx, sz.cy);
        } else if (strcmp(name, "mininfo") == 0) {
            SIZE sz = ParseSize(value);
            pm->SetMinInfo(sz.cx, sz.cy);
        } else if (strcmp(name, "maxinfo") == 0) {
            SIZE sz = ParseSize(value);
            pm->SetMaxInfo(sz.cx, sz.cy);
        } else if (strcmp(name, "defaultfontcolor") == 0) {
            pm->SetDefaultFontColor(ParseColor(value));
        } else if (strcmp(name, "disabledfontcolor") == 0) {
            pm->SetDefaultDisabledColor(ParseColor(value));
        }
    }
}

void ApplyResources(const pugi::xml_node& window, CPaintManagerUI* pm) {
    for (const pugi::xml_node& n : window.children()) {
        if (StrEqNoCase(n.name(), "Font")) {
            const char* name = n.attribute("name").as_string("");
            int size = n.attribute("size").as_int(12);
            bool bold = ParseBool(n.attribute("bold").value());
            bool underline = ParseBool(n.attribute("underline").value());
            bool italic = ParseBool(n.attribute("italic").value());
            // A Font without an id is passed on as -1, so it stays distinct from one with an
            // explicit id of 0.
            int id = n.attribute("id") ? n.attribute("id").as_int() : -1;
            pm->AddFont(id, name, size, bold, underline, italic);
            if (ParseBool(n.attribute("default").value()))
                pm->SetDefaultFont(name, size, bold, underline, italic);
        } else if (StrEqNoCase(n.name(), "Default")) {
            pm->AddDefaultAttributeList(n.attribute("name").value(), n.attribute("value").value());
        }
    }
}

// Parse skips these names at every depth, so they never reach CreateKitControl or the callback.
bool IsResourceNode(const char* name) {
    return StrEqNoCase(name, "Font") || StrEqNoCase(name, "Default") || StrEqNoCase(name, "Image") ||
           StrEqNoCase(name, "Style");
}

class TreeBuilder {
  public:
    TreeBuilder(IDialogBuilderCallback* cb, CPaintManagerUI* pm) : m_cb(cb), m_pm(pm) {}

    // Builds the elements under `node`, adding each to `parent` (when it is a container);
    // answers the first control built.
    CControlUI* Parse(const pugi::xml_node& node, CControlUI* parent) {
        CControlUI* first = nullptr;
        // Null both when there is no parent and when the parent cannot hold children; the end of
        // the loop tells the two cases apart.
        IContainerUI* container =
            parent ? static_cast<IContainerUI*>(parent->GetInterface("IContainer")) : nullptr;
        for (const pugi::xml_node& n : node.children()) {
            if (n.type() != pugi::node_element || IsResourceNode(n.name())) continue;
            // Checked before the class lookup. The nested build attaches the included controls to
            // the parent itself, so they are not added again here.
            if (StrEqNoCase(n.name(), "Include")) {
                CControlUI* included = Include(n, parent);
                if (!first) first = included;
                continue;
            }
            CControlUI* control = CDialogBuilder::CreateKitControl(n.name());
            if (!control && m_cb) control = m_cb->CreateControl(n.name());
            if (!control) continue;  // an unknown class: the element and its children are left out
            // The subtree is built before the control's own attributes are set, so an attribute
            // that a container passes down finds its children in place.
            if (n.first_child()) Parse(n, control);
            // Class defaults go in first and the element's own attributes after them, so the
            // element wins where both set the same name.
            if (m_pm) {
                if (const char* defaults = m_pm->GetDefaultAttributeList(n.name()))
                    control->ApplyAttributeList(defaults);
            }
            for (const pugi::xml_attribute& a : n.attributes()) control->SetAttribute(a.name(), a.value());
            if (container) {
                // A refused control has no owner, so it is deleted here and cannot become the
                // returned first control.
                if (!container->Add(control)) {
                    delete control;
                    continue;
                }
            } else if (parent && m_pm) {
                // Not a container: the control still belongs to the tree for lookups.
                control->SetManager(m_pm, parent, false);
            }
            if (!first) first = control;
        }
        return first;
    }

  private:
    // Each copy parses the source anew and attaches to the same parent. A missing count means 1,
    // zero or a negative count builds nothing, and 1000 is the ceiling. The answer is the first
    // control that one of the copies yields.
    CControlUI* Include(const pugi::xml_node& n, CControlUI* parent) {
        int count = n.attribute("count").as_int(1);
        const char* source = n.attribute("source").value();
        CControlUI* first = nullptr;
        for (int i = 0; i < count && i < 1000; ++i) {
            CDialogBuilder builder;
            CControlUI* c = builder.Create(source, nullptr, m_cb, m_pm, parent);
            if (!first) first = c;
        }
        return first;
    }

    IDialogBuilderCallback* m_cb;
    CPaintManagerUI* m_pm;
};

}  // namespace

CControlUI* CDialogBuilder::Create(STRINGorID xml, LPCTSTR /*type*/, IDialogBuilderCallback* pCallback,
                                   CPaintManagerUI* pManager, CControlUI* pParent) {
    // Dropping the old document and flag first means that after a failed load IsLoaded() is false
    // and the other overload refuses to build, instead of reusing the previous skin.
    m_impl->doc.reset();
    m_impl->loaded = false;
    const char* text = xml.m_lpstr ? xml.m_lpstr : "";
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    pugi::xml_parse_result result;
    // The first non-blank character decides: "  <Window/>" is parsed as text, while "main.xml" is
    // resolved as a file. The parser gets the text with its leading blanks, so the offset in an
    // error message counts them too.
    if (*p == '<') {
        result = m_impl->doc.load_string(text);
    } else {
        CDuiString path = CPaintManagerUI::ResolveResourceFile(text);
        result = m_impl->doc.load_file(path.c_str());
        if (!result) {
            m_sError.Format("skin %s: %s", path.c_str(), result.description());
            return nullptr;
        }
    }
    if (!result) {
        m_sError.Format("skin text: %s at %d", result.description(), static_cast<int>(result.offset));
        return nullptr;
    }
    m_impl->loaded = true;
    return Create(pCallback, pManager, pParent);
}

CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager,
                                   CControlUI* pParent) {
    m_sError.clear();
    if (!m_impl->loaded) {
        m_sError = "no skin loaded";
        return nullptr;
    }
    pugi::xml_node root = m_impl->doc.document_element();
    if (!root) {
        m_sError = "skin has no element";
        return nullptr;
    }
    // Parse visits the children of the node it is given. Starting at the document makes a root
    // such as VerticalLayout a control itself; a Window root is only a wrapper, so the walk then
    // starts inside it.
    pugi::xml_node top = m_impl->doc;
    if (StrEqNoCase(root.name(), "Window")) {
        // A skin built into an existing parent leaves the window's size, caption and limits alone,
        // but its fonts and defaults are still registered.
        if (pManager && !pParent) ApplyWindowAttributes(root, pManager);
        // This runs over all resources before Parse, so a Default written after the controls in
        // the XML still applies to them.
        if (pManager) ApplyResources(root, pManager);
        top = root;
    }
    TreeBuilder builder(pCallback, pManager);
    CControlUI* control = builder.Parse(top, pParent);
    if (!control) m_sError = "skin yields no control";
    return control;
}

}  // namespace DuiLib
