#pragma once
// Message maps: each window class lists the messages and commands it handles in a table
// (BEGIN_MESSAGE_MAP ... END_MESSAGE_MAP); dispatch searches the class's table, then its base's.
#include "AfxDefs.h"

class CCmdTarget;

// One table row. pfn calls the handler on the target with the message's parameters.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // WM_COMMAND for commands and notifications, else the window message; 0 ends
    UINT nCode;    // notification code (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE; 0 for menu commands)
    UINT nID;      // control or command id (0 for window messages)
    LRESULT (*pfn)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam);
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Runs the handler of command nID with notification nCode; FALSE when no table has one.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);
    // The first entry for message (and code and id, for WM_COMMAND) in this class's tables, or
    // null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                              \
        typedef theClass ThisClass;                                                                \
        typedef baseClass TheBaseClass;                                                            \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, nullptr }                                                                           \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};  \
    return &messageMap;                                                                            \
    }

// A command or notification handler: void OnX().
#define AFX_CMD_ENTRY(code, id, memberFxn)                                                         \
    {WM_COMMAND, (UINT)(code), (UINT)(id), [](CCmdTarget* p, WPARAM, LPARAM) -> LRESULT {          \
         (static_cast<ThisClass*>(p)->*(memberFxn))();                                             \
         return 0;                                                                                 \
     }},

#define ON_COMMAND(id, memberFxn) AFX_CMD_ENTRY(0, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) AFX_CMD_ENTRY(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) AFX_CMD_ENTRY(EN_CHANGE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) AFX_CMD_ENTRY(CBN_SELCHANGE, id, memberFxn)
