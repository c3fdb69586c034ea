#include "platform/forms/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace forms {

Registry::Registry(platform::EventLoop& loop) : loop_(&loop) {}

Registry::~Registry() {
  // Quietly: the observers may already be gone.
  observers_.clear();
  cache_ = {};
  while (!loaded_.empty()) loaded_.pop_back();
  graveyard_.clear();
}

void Registry::registerForm(std::string name, Factory factory) { factories_[std::move(name)] = std::move(factory); }

Form* Registry::find(std::string_view name) const {
  return findByKey(nameKey(name), name);
}

Form& Registry::get(std::string_view name) {
  if (Form* f = find(name)) return *f;
  auto it = factories_.find(name);
  if (it == factories_.end()) {
    std::fprintf(stderr, "no form named %.*s\n", static_cast<int>(name.size()), name.data());
    std::abort();
  }
  return create(name, it->second);
}

Form& Registry::create(std::string_view name, const Factory& factory) {
  std::unique_ptr<Form> made = factory(*this);
  Form& f = *made;
  // Registered before its handlers run, so references from inside them find it.
  loaded_.push_back(Entry{nameKey(name), std::string(name), std::move(made)});
  f.markAnnounced();
  for (Observer* o : observers_) o->formCreated(f);
  {
    Form::Busy busy(f);
    if (f.onInitialize) f.onInitialize();
    if (find(name) == &f && f.onLoad) f.onLoad();
  }
  return f;
}

bool Registry::unload(std::string_view name) {
  Form* f = find(name);
  if (f == nullptr) return false;
  bool cancel = false;
  if (f->onUnload) {
    Form::Busy busy(*f);
    f->onUnload(cancel);
  }
  if (cancel) return false;
  // The handler may have unloaded it already.
  auto it = std::find_if(loaded_.begin(), loaded_.end(), [&](const Entry& e) { return e.form.get() == f; });
  if (it == loaded_.end()) return true;
  std::erase_if(held_, [f](const HeldEvent& e) { return e.form == f; });
  f->hide();
  for (Observer* o : observers_) o->formDestroying(*f);
  std::unique_ptr<Form> dead = std::move(it->form);
  forget(dead.get());
  loaded_.erase(it);
  bury(std::move(dead));
  return true;
}

void Registry::bury(std::unique_ptr<Form> f) {
  // The unloading code may still be running inside the form; it goes once no
  // handler of it runs.
  Form& dead = *f;
  dead.markBuried();
  graveyard_.push_back(std::move(f));
  if (dead.onTerminate) {
    Form::Busy busy(dead);
    dead.onTerminate();
  }
  scheduleSweep();
}

void Registry::scheduleSweep() {
  if (sweepPosted_) return;
  sweepPosted_ = true;
  loop_->post([this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.expired()) return;
    sweepPosted_ = false;
    // Forms still busy are freed when their last handler returns.
    std::erase_if(graveyard_, [](const std::unique_ptr<Form>& f) { return f->busy() == 0; });
  });
}

void Registry::destroyAll() {
  held_.clear();
  while (!loaded_.empty()) {
    auto dead = std::move(loaded_.back().form);
    forget(dead.get());
    loaded_.pop_back();
    for (Observer* o : observers_) o->formDestroying(*dead);
    graveyard_.push_back(std::move(dead));
  }
}

std::vector<Form*> Registry::forms() const {
  std::vector<Form*> v;
  for (const Entry& e : loaded_) v.push_back(e.form.get());
  return v;
}

Registry::InputHold::~InputHold() {
  if (--registry_.inputHolds_ == 0) registry_.releaseInput();
}

bool Registry::holdsUserEvent(Form& f, std::function<void()> event) {
  if (inputHolds_ == 0) return false;
  held_.push_back(HeldEvent{nextHeldId_++, &f, std::move(event)});
  return true;
}

void Registry::releaseInput() {
  // One posted event each: a command that runs long (a run's receive loop)
  // holds up only those after it, as the user's own clicks would be.
  for (const HeldEvent& e : held_) {
    loop_->post([this, alive = std::weak_ptr<int>(alive_), id = e.id] {
      if (!alive.expired()) deliverHeld(id);
    });
  }
}

void Registry::deliverHeld(std::uint64_t id) {
  auto it = std::find_if(held_.begin(), held_.end(), [id](const HeldEvent& e) { return e.id == id; });
  if (it == held_.end()) return;  // its window went meanwhile
  std::function<void()> event = std::move(it->event);
  held_.erase(it);
  event();
}

void Registry::addObserver(Observer* o) { observers_.push_back(o); }

void Registry::removeObserver(Observer* o) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void Registry::notifyForm(Form& f, Prop p) {
  for (Observer* o : observers_) o->formChanged(f, p);
}

void Registry::notifyControl(Control& c, Prop p) {
  for (Observer* o : observers_) o->controlChanged(c, p);
}

}  // namespace forms
