#pragma once
// Reference-counted base of every kit object: created with one reference, deleted by the forget
// that drops the last one.

namespace VSTGUI {

class CView;

class CBaseObject {
public:
  CBaseObject() = default;
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;
  virtual ~CBaseObject() = default;

  virtual void forget();
  virtual void remember();
  // A message from a view; the answer's meaning is the message's. The base answers 0.
  virtual long notify(CView* sender, const char* message);

  long getNbReference() const { return nbReference; }

private:
  long nbReference = 1;
};

}  // namespace VSTGUI
