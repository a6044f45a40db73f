// The host class library's object model as the framework uses it: CObject with run-time class
// descriptions (name, schema, base, factory) through which stored objects are made again.
#pragma once

#include "hostkit/export.hxx"

class CArchive;
class CObject;

struct HOSTKIT_API CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    unsigned m_wSchema; // 0xFFFF: not serialisable
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class, or null when the class has no factory.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    // Whether this class is `base` or derives from it.
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class HOSTKIT_API CObject {
  public:
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject();
    virtual void Serialize(CArchive& archive);
    virtual void AssertValid() const;
    virtual void Dump() const;

    bool IsKindOf(const CRuntimeClass* runtime_class) const;
    static const CRuntimeClass classCObject;

  protected:
    CObject() = default;
};

#define RUNTIME_CLASS(name) (&name::class##name)

// Declares the run-time class of a class (inside its body) and defines it (in one source).
#define HOST_DECLARE_RUNTIME(name)          \
  public:                                   \
    static const CRuntimeClass class##name; \
    const CRuntimeClass* GetRuntimeClass() const override;

#define HOST_IMPLEMENT_RUNTIME(name, base, schema, factory)                                          \
    const CRuntimeClass name::class##name = {#name, static_cast<int>(sizeof(name)), schema, factory, \
                                             RUNTIME_CLASS(base)};                                   \
    const CRuntimeClass* name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }
