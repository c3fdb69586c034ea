#pragma once
// Creates forms lazily on first reference (hidden, design state, initialise
// and load run once), unloads and destroys them, and tells observers about
// every window and property change.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/event_loop.h"
#include "platform/forms/form.h"

namespace forms {

class Observer {
 public:
  virtual ~Observer() = default;
  virtual void formCreated(Form&) {}
  virtual void formDestroying(Form&) {}
  virtual void formChanged(Form&, Prop) {}
  virtual void controlChanged(Control&, Prop) {}
};

class Registry {
 public:
  using Factory = std::function<std::unique_ptr<Form>(Registry&)>;

  explicit Registry(platform::EventLoop& loop);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  platform::EventLoop& loop() const { return *loop_; }

  // How a form of that name is made; without one, get<F>() constructs F(Registry&).
  void registerForm(std::string name, Factory factory);
  template <class F>
  void registerForm(std::function<std::unique_ptr<F>(Registry&)> factory) {
    registerForm(std::string(F::kName), [factory](Registry& r) -> std::unique_ptr<Form> { return factory(r); });
  }

  // The loaded form, created (hidden) and loaded first when it is not.
  template <class F>
  F& get() {
    static_assert(std::is_base_of_v<Form, F>);
    constexpr std::uint64_t key = nameKey(F::kName);
    if (Form* f = findByKey(key, F::kName)) return static_cast<F&>(*f);
    if (!factories_.count(std::string(F::kName))) {
      if constexpr (std::is_constructible_v<F, Registry&>) {
        return static_cast<F&>(create(F::kName, [](Registry& r) { return std::make_unique<F>(r); }));
      }
    }
    return static_cast<F&>(get(F::kName));
  }
  Form& get(std::string_view name);
  // The loaded form, or nullptr; never creates.
  Form* find(std::string_view name) const;
  template <class F>
  F* find() const {
    constexpr std::uint64_t key = nameKey(F::kName);
    return static_cast<F*>(findByKey(key, F::kName));
  }
  bool isLoaded(std::string_view name) const { return find(name) != nullptr; }

  // Runs the form's unload handler; unless it cancels, hides and destroys the
  // form, so the next reference makes it afresh. True when it was destroyed.
  bool unload(std::string_view name);
  // The user closed the window with its close box: same as unload.
  bool closeBox(std::string_view name) { return unload(name); }
  // Program end: destroys every form without running unload handlers.
  void destroyAll();

  // Loaded forms in creation order.
  std::vector<Form*> forms() const;

  void addObserver(Observer* o);
  void removeObserver(Observer* o);

  // While a hold lasts, what the user does to any window waits: each click,
  // double-click or button press that comes meanwhile (a yield inside the
  // holding step lets it in) is delivered in turn, after the last hold has
  // ended, from the next yields on; one for a window unloaded meanwhile is
  // dropped. The main window holds the user's commands while its settings
  // load, so that none of them acts on half-loaded settings.
  class InputHold {
   public:
    explicit InputHold(Registry& registry) : registry_(registry) { ++registry_.inputHolds_; }
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

   private:
    Registry& registry_;
  };
  // Internal: a user's event on a control of `f`. True when it waits (and
  // `event` runs later); false when it is to run now.
  bool holdsUserEvent(Form& f, std::function<void()> event);

  // Screen size in twips (the adapter sets the real one).
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void setScreenSize(int widthTwips, int heightTwips) {
    screenWidth_ = widthTwips;
    screenHeight_ = heightTwips;
  }

  // Internal: frees, at the next yield, the unloaded forms none of whose
  // handlers is still running.
  void scheduleSweep();

  // Internal: change notifications from forms and controls.
  void notifyForm(Form& f, Prop p);
  void notifyControl(Control& c, Prop p);

 private:
  struct Entry {
    std::uint64_t key;  // nameKey(name): the program looks forms up on every byte it reads
    std::string name;
    std::unique_ptr<Form> form;
  };
  static constexpr std::uint64_t nameKey(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
  }
  Form* findByKey(std::uint64_t key, std::string_view name) const {
    Slot& slot = cache_[key % kCacheSlots];
    if (slot.key == key && slot.form != nullptr) return slot.form;
    for (const Entry& e : loaded_) {
      if (e.key == key && e.name == name) {
        slot = Slot{key, e.form.get()};
        return e.form.get();
      }
    }
    return nullptr;
  }
  // A small direct-mapped cache of recent look-ups; emptied whenever a form goes.
  struct Slot {
    std::uint64_t key = 0;
    Form* form = nullptr;
  };
  static constexpr std::size_t kCacheSlots = 16;
  void forget(const Form* f) {
    for (Slot& s : cache_) {
      if (s.form == f) s = Slot{};
    }
  }
  Form& create(std::string_view name, const Factory& factory);
  void bury(std::unique_ptr<Form> f);
  void releaseInput();
  void deliverHeld(std::uint64_t id);

  struct HeldEvent {
    std::uint64_t id;
    const Form* form;
    std::function<void()> event;
  };

  platform::EventLoop* loop_;
  std::map<std::string, Factory, std::less<>> factories_;
  std::vector<Entry> loaded_;
  mutable std::array<Slot, kCacheSlots> cache_{};
  std::vector<std::unique_ptr<Form>> graveyard_;
  std::vector<Observer*> observers_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool sweepPosted_ = false;
  int inputHolds_ = 0;
  std::vector<HeldEvent> held_;
  std::uint64_t nextHeldId_ = 0;
  int screenWidth_ = 1024 * kTwipsPerPixel;
  int screenHeight_ = 768 * kTwipsPerPixel;
};

}  // namespace forms
