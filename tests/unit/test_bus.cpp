/*
 * Pins down the behaviour of the notification bus: who receives a notification, in which order,
 * and what happens when receivers are added, removed, destroyed or fail in the middle of a
 * dispatch. The Facade is a singleton that stores plain pointers to mediators and proxies and
 * factories for commands, so the tests own their objects and must take them off the bus again.
 * Most tests let small recorders and commands append to a shared log and compare the whole log,
 * which checks receivers and order together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/bus/bus.h"

namespace nuvel::bus {
namespace {

using Log = std::vector<std::string>;

// A mediator that writes "<name>:<notification>" for every notification it hears and can act on it.
class Recorder : public Mediator {
public:
    // The log is borrowed and must outlive the recorder. An empty onHandle means that the recorder
    // only records.
    Recorder(std::string name, std::vector<std::string> interests, Log* log,
             std::function<void(const INotification&)> onHandle = {})
        : Mediator(std::move(name)), interests_(std::move(interests)), log_(log), onHandle_(std::move(onHandle)) {}

    std::vector<std::string> ListNotificationInterests() override { return interests_; }
    void HandleNotification(const INotification& notification) override {
        // Written before onHandle_ runs, so when the handler sends again, the outer entry stands
        // before the nested ones in the log.
        log_->push_back(MediatorName() + ":" + notification.Name());
        if (onHandle_) onHandle_(notification);
    }
    void OnRegister() override { ++registered; }
    void OnRemove() override { ++removed; }

    int registered = 0;
    int removed = 0;

private:
    std::vector<std::string> interests_;
    Log* log_;
    std::function<void(const INotification&)> onHandle_;
};

class LoggingCommand : public SimpleCommand {
public:
    LoggingCommand(std::string label, Log* log) : label_(std::move(label)), log_(log) {}
    void Execute(const INotification& notification) override { log_->push_back(label_ + ":" + notification.Name()); }

private:
    std::string label_;
    Log* log_;
};

// Makes a factory that owns its copy of the label but only borrows the log and the counter. If
// given, made counts how often the bus asks for a command, which shows when commands are built.
// The registration itself must not raise it.
CommandFactory Logging(std::string label, Log* log, int* made = nullptr) {
    return [label, log, made] {
        if (made) ++*made;
        return std::unique_ptr<ICommand>(std::make_unique<LoggingCommand>(label, log));
    };
}

// The bus lives for the whole process, so every test uses names of its own and leaves nothing behind.
class BusTest : public ::testing::Test {
protected:
    // Runs while owned still holds the recorders. Names that a test already removed, or that were
    // listed twice, are harmless, since removing an unknown name does nothing.
    void TearDown() override {
        for (const std::string& name : mediators) facade().RemoveMediator(name);
        for (const std::string& name : commands) facade().RemoveCommand(name);
    }
    static Facade& facade() { return Facade::getInstance(); }
    // Takes ownership in the fixture, while the bus gets only the raw pointer. The recorder stays
    // at the same heap address when the vector grows, so the pointer and the returned reference
    // remain valid for the test.
    Recorder& Add(std::unique_ptr<Recorder> recorder) {
        mediators.push_back(recorder->MediatorName());
        facade().RegisterMediator(recorder.get());
        owned.push_back(std::move(recorder));
        return *owned.back();
    }
    Recorder& Add(const std::string& name, std::vector<std::string> interests,
                  std::function<void(const INotification&)> onHandle = {}) {
        return Add(std::make_unique<Recorder>(name, std::move(interests), &log, std::move(onHandle)));
    }
    // Notes the name for TearDown before registering, so the command is removed even if the test
    // fails early.
    void AddCommand(const std::string& name, CommandFactory factory) {
        commands.push_back(name);
        facade().RegisterCommand(name, std::move(factory));
    }

    // Declared before owned, so it is destroyed after the recorders that point to it.
    Log log;
    std::vector<std::unique_ptr<Recorder>> owned;
    std::vector<std::string> mediators;
    std::vector<std::string> commands;
};

// Asks the View directly whether a name still has observers, which sending could not show: a send
// to a name without observers passes silently.
bool Observed(const std::string& name) {
    const auto names = Facade::getInstance().view().ObservedNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// --- the core singletons ---

TEST(BusCore, SecondCoreObjectsAreRefusedAndTheFirstStays) {
    Facade& facade = Facade::getInstance();
    EXPECT_EQ(&Facade::getInstance(), &facade);
    // The addresses are taken before the attempts below, so the end of the test can prove that the
    // refused constructions replaced nothing.
    Model* model = &facade.model();
    View* view = &facade.view();
    Controller* controller = &facade.controller();
    const std::vector<std::pair<std::string, std::function<void()>>> seconds = {
        {"Facade Singleton already constructed!", [] { Facade second; }},
        {"Model Singleton already constructed!", [] { Model second; }},
        {"View Singleton already constructed!", [] { View second; }},
        {"Controller Singleton already constructed!", [] { Controller second; }},
    };
    for (const auto& [message, construct] : seconds) {
        try {
            construct();
            // Reached only if the constructor did not throw; the loop then goes on to the other
            // classes.
            ADD_FAILURE() << "no error for " << message;
        } catch (const SingletonError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
    EXPECT_EQ(&Facade::getInstance(), &facade);
    int calls = 0;
    // A factory is passed on purpose. If it were called, the counter would show it, and building a
    // second Model would throw as above.
    EXPECT_EQ(&Model::getInstance([&] { ++calls; return std::make_unique<Model>(); }), model);
    EXPECT_EQ(&View::getInstance([&] { ++calls; return std::make_unique<View>(); }), view);
    EXPECT_EQ(&Controller::getInstance([&] { ++calls; return std::make_unique<Controller>(); }), controller);
    EXPECT_EQ(calls, 0) << "an existing instance never calls the factory";
}

// --- notifications ---

TEST(BusNotification, ToStringShowsNameBodyAndTypeOrNull) {
    struct Case {
        Notification notification;
        std::string text;
    };
    struct Payload {};
    const std::vector<Case> cases = {
        {Notification("Award"), "Notification Name: Award\nBody:null\nType:null"},
        {Notification("Award", std::string("gift"), "daily"), "Notification Name: Award\nBody:gift\nType:daily"},
        {Notification("MSG_SWITCH_SOUND", true), "Notification Name: MSG_SWITCH_SOUND\nBody:true\nType:null"},
        {Notification("n", 42), "Notification Name: n\nBody:42\nType:null"},
        {Notification("n", 0.5), "Notification Name: n\nBody:0.5\nType:null"},
        {Notification("n", std::vector<std::any>{1, 2}), "Notification Name: n\nBody:null\nType:null"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.notification.ToString(), c.text);
    // Only part of the text is checked, because how a type name is spelled depends on the
    // compiler.
    EXPECT_NE(Notification("n", Payload{}).ToString().find("Payload"), std::string::npos)
        << "a body without a text form shows its type";
}

TEST(BusNotification, DefaultNamesAndProxyData) {
    EXPECT_EQ(Mediator().MediatorName(), "Mediator");
    EXPECT_EQ(Mediator("").MediatorName(), "Mediator");
    EXPECT_EQ(Proxy().ProxyName(), "Proxy");
    EXPECT_FALSE(Proxy("p").Data().has_value());
    EXPECT_EQ(std::any_cast<int>(Proxy("p", 7).Data()), 7);
}

// --- dispatch ---

TEST_F(BusTest, ReceiversRunInRegistrationOrderWithTheCommandAtItsFirstRegistration) {
    Add("order.a", {"order.n"});
    AddCommand("order.n", Logging("command", &log));
    Add("order.b", {"order.other", "order.n"});
    // The log shows both halves: "command2" runs and "command" does not, yet it still stands
    // between order.a and order.b, where the first registration put it.
    AddCommand("order.n", Logging("command2", &log));  // replaces the factory, keeps the place
    facade().SendNotification("order.n");
    EXPECT_EQ(log, (Log{"order.a:order.n", "command2:order.n", "order.b:order.n"}));
}

TEST_F(BusTest, SendsFromAHandlerAreDispatchedAtOnceDepthFirst) {
    Add("depth.a", {"depth.outer"}, [](const INotification&) { Facade::getInstance().SendNotification("depth.inner"); });
    Add("depth.b", {"depth.outer", "depth.inner"});
    facade().SendNotification("depth.outer");
    // depth.a sends depth.inner from inside its handler, and that send finishes before the outer
    // one moves on. So depth.b hears the inner notification first, although the outer one was sent
    // earlier.
    EXPECT_EQ(log, (Log{"depth.a:depth.outer", "depth.b:depth.inner", "depth.b:depth.outer"}));
}

TEST_F(BusTest, ChangesDuringADispatchCountFromTheNextOne) {
    Recorder* late = nullptr;
    // Built without Add because it must join the bus in the middle of a dispatch. The test owns
    // it, and the handler only registers the raw pointer.
    auto lateOwned = std::make_unique<Recorder>("during.late", std::vector<std::string>{"during.n"}, &log);
    late = lateOwned.get();
    // Removes itself while its own handler is running. That works because removal only takes it
    // off the bus; the fixture keeps the object alive.
    Add("during.self", {"during.n"}, [](const INotification&) { Facade::getInstance().RemoveMediator("during.self"); });
    Add("during.remover", {"during.n"}, [&](const INotification&) {
        Facade::getInstance().RemoveMediator("during.victim");
        // The handler runs again in the second dispatch, so the check keeps it from registering
        // during.late twice.
        if (!Facade::getInstance().HasMediator("during.late")) {
            mediators.push_back("during.late");
            Facade::getInstance().RegisterMediator(late);
        }
    });
    Add("during.victim", {"during.n"});

    facade().SendNotification("during.n");
    // The receivers are fixed when the send begins, so the removal of during.victim and the
    // arrival of during.late both wait for the next send.
    EXPECT_EQ(log, (Log{"during.self:during.n", "during.remover:during.n", "during.victim:during.n"}))
        << "the removed mediators still run in this dispatch; the new one does not";
    log.clear();
    facade().SendNotification("during.n");
    EXPECT_EQ(log, (Log{"during.remover:during.n", "during.late:during.n"}));
    EXPECT_EQ(owned[0]->removed, 1);
    EXPECT_FALSE(facade().HasMediator("during.self"));
    // Must happen before lateOwned is destroyed at the end of the test.
    facade().RemoveMediator("during.late");
}

// The counterpart to the test above: a mediator that was merely removed still gets the running
// notification, but one that no longer exists must not be called.
TEST_F(BusTest, AMediatorDestroyedDuringADispatchIsSkippedAndLeavesTheBus) {
    auto doomed = std::make_unique<Recorder>("dying.doomed", std::vector<std::string>{"dying.n"}, &log);
    Add("dying.killer", {"dying.n"}, [&](const INotification&) { doomed.reset(); });
    // Registered after the killer, so its turn would come after it has been destroyed. In the
    // other order it would be heard before dying and the test would show nothing.
    facade().RegisterMediator(doomed.get());
    facade().SendNotification("dying.n");
    EXPECT_EQ(log, (Log{"dying.killer:dying.n"}));
    EXPECT_FALSE(facade().HasMediator("dying.doomed"));
}

TEST_F(BusTest, AFailingHandlerEndsTheDispatchAndReachesTheSender) {
    Add("fail.a", {"fail.n"}, [](const INotification&) { throw std::runtime_error("broken handler"); });
    Add("fail.b", {"fail.n"});
    // The exception passes through SendNotification unchanged, and fail.b, next in line, is not
    // reached.
    EXPECT_THROW(facade().SendNotification("fail.n"), std::runtime_error);
    EXPECT_EQ(log, (Log{"fail.a:fail.n"}));
    facade().RemoveMediator("fail.a");
    facade().SendNotification("fail.n");
    EXPECT_EQ(log, (Log{"fail.a:fail.n", "fail.b:fail.n"})) << "the bus is usable afterwards";
}

TEST_F(BusTest, BodyTypeAndParametersReachTheReceiver) {
    std::vector<std::string> seen;
    Add("payload.a", {"payload.n"}, [&](const INotification& n) {
        // Param is null unless the notification was sent with a vector of std::any, so handlers
        // test it before they read Body.
        if (n.Param()) {
            // any_cast needs the exact stored type, which is why the sender wraps "two" in a
            // std::string; a bare literal would be stored as const char* and the cast would throw.
            seen.push_back("param " + std::to_string(n.Param()->size()) + " " + std::any_cast<std::string>(n.Param()->at(1)));
        } else {
            seen.push_back(std::string(std::any_cast<bool>(n.Body()) ? "on" : "off") + " " + n.Type());
        }
    });
    // Never registered: a mediator can send without being on the bus itself.
    Mediator sender("payload.sender");
    sender.SendNotification("payload.n", false, "switch");
    sender.SendNotification("payload.n", std::vector<std::any>{1, std::string("two")});
    EXPECT_EQ(seen, (std::vector<std::string>{"off switch", "param 2 two"}));
}

// --- mediators ---

TEST_F(BusTest, ASecondMediatorWithATakenNameIsIgnored) {
    Recorder& first = Add("dup.name", {"dup.n"});
    // Registered directly and not through Add, since the bus refuses it and there is nothing to
    // clean up under its name. OnRegister is not called on it either.
    Recorder second("dup.name", {"dup.n"}, &log);
    facade().RegisterMediator(&second);
    EXPECT_EQ(facade().RetrieveMediator("dup.name"), &first);
    EXPECT_EQ(first.registered, 1);
    EXPECT_EQ(second.registered, 0);
    facade().SendNotification("dup.n");
    EXPECT_EQ(log, (Log{"dup.name:dup.n"}));
    EXPECT_EQ(log.size(), 1u) << "the ignored mediator got no observer";
}

TEST_F(BusTest, AMediatorWithoutInterestsIsRegisteredButHearsNothing) {
    Recorder& quiet = Add("quiet.m", {});
    EXPECT_TRUE(facade().HasMediator("quiet.m"));
    EXPECT_EQ(facade().RetrieveMediator("quiet.m"), &quiet);
    EXPECT_EQ(quiet.registered, 1);
    facade().SendNotification("quiet.n");
    EXPECT_TRUE(log.empty());
}

TEST_F(BusTest, RemovingTheLastObserverDropsTheName) {
    // Two interests, so the removal has to clear the observers of both names and not only the
    // first.
    Recorder& only = Add("last.m", {"last.n", "last.k"});
    EXPECT_TRUE(Observed("last.n"));
    EXPECT_EQ(facade().RemoveMediator("last.m"), &only);
    EXPECT_EQ(only.removed, 1);
    EXPECT_FALSE(Observed("last.n"));
    EXPECT_FALSE(Observed("last.k"));
    facade().SendNotification("last.n");
    EXPECT_TRUE(log.empty());
    // A second removal finds nothing and returns null instead of the mediator.
    EXPECT_EQ(facade().RemoveMediator("last.m"), nullptr);
    EXPECT_EQ(facade().RetrieveMediator("last.m"), nullptr);
}

TEST_F(BusTest, AMediatorThatDiesRegisteredLeavesTheBus) {
    {
        // Goes out of scope while still registered, so its destruction alone has to take it and
        // its observers off the bus.
        Recorder forgotten("forgotten.m", {"forgotten.n"}, &log);
        facade().RegisterMediator(&forgotten);
    }
    EXPECT_FALSE(facade().HasMediator("forgotten.m"));
    EXPECT_FALSE(Observed("forgotten.n"));
    facade().SendNotification("forgotten.n");
    EXPECT_TRUE(log.empty());
}

// --- commands ---

TEST_F(BusTest, ARegisteredCommandIsMadeAfreshPerNotificationAndTheLatestFactoryWins) {
    int firstMade = 0;
    int secondMade = 0;
    AddCommand("cmd.n", Logging("first", &log, &firstMade));
    AddCommand("cmd.n", Logging("second", &log, &secondMade));
    EXPECT_TRUE(facade().HasCommand("cmd.n"));
    facade().SendNotification("cmd.n");
    facade().SendNotification("cmd.n");
    EXPECT_EQ(log, (Log{"second:cmd.n", "second:cmd.n"}));
    // Neither registering nor being replaced calls the first factory, while the second runs once
    // per notification. A command therefore cannot carry state from one notification to the next
    // in its own members.
    EXPECT_EQ(firstMade, 0);
    EXPECT_EQ(secondMade, 2);

    facade().RemoveCommand("cmd.n");
    EXPECT_FALSE(facade().HasCommand("cmd.n"));
    EXPECT_FALSE(Observed("cmd.n"));
    facade().SendNotification("cmd.n");
    EXPECT_EQ(log.size(), 2u);
    facade().RemoveCommand("cmd.n");  // not registered: nothing happens
}

// The steps reach the log through this global because MakeCommand is given only a type, leaving no
// place to pass a pointer. It must be set before any step runs.
Log* macroLog = nullptr;

// The number is a template parameter, so each step is a type of its own and can be told apart in
// the log.
template <int N> class Step : public SimpleCommand {
public:
    void Execute(const INotification& notification) override {
        macroLog->push_back("step" + std::to_string(N) + ":" + notification.Name());
    }
};

// Lists its steps in the order they should run; the steps themselves are made from factories.
class ThreeSteps : public MacroCommand {
public:
    void InitializeMacroCommand() override {
        AddSubCommand(MakeCommand<Step<1>>());
        AddSubCommand(MakeCommand<Step<2>>());
        AddSubCommand(MakeCommand<Step<3>>());
    }
};

TEST_F(BusTest, AMacroCommandRunsItsStepsFirstAddedFirstOnEveryNotification) {
    macroLog = &log;
    AddCommand("macro.n", MakeCommand<ThreeSteps>());
    facade().SendNotification("macro.n");
    // The repeat works because the bus builds a new ThreeSteps, with a full list of steps, for
    // each notification. The direct calls further down reuse one object and show the difference.
    facade().SendNotification("macro.n");
    EXPECT_EQ(log, (Log{"step1:macro.n", "step2:macro.n", "step3:macro.n", "step1:macro.n", "step2:macro.n",
                        "step3:macro.n"}));
    log.clear();
    ThreeSteps once;
    once.Execute(Notification("direct"));
    once.Execute(Notification("direct"));
    // The first Execute logs three entries and the second none, so the total stays at 3 and not 6.
    EXPECT_EQ(log.size(), 3u) << "one macro command's steps are used up by its first execution";
    // The log belongs to the fixture and dies with it, so the global must not keep its address.
    macroLog = nullptr;
}

// --- proxies ---

class CountingProxy : public Proxy {
public:
    using Proxy::Proxy;
    void OnRegister() override { ++registered; }
    void OnRemove() override { ++removed; }
    int registered = 0;
    int removed = 0;
};

TEST(BusProxies, RegisterReplaceAndRemove) {
    Facade& facade = Facade::getInstance();
    CountingProxy first("proxy.data", 1);
    CountingProxy second("proxy.data", 2);
    facade.RegisterProxy(&first);
    EXPECT_TRUE(facade.HasProxy("proxy.data"));
    // Unlike mediators, where the first holder of a name stays, a later proxy takes the name over.
    // The replaced one gets no OnRemove, so it must not count on that call to clean up.
    facade.RegisterProxy(&second);
    EXPECT_EQ(facade.RetrieveProxy("proxy.data"), &second);
    EXPECT_EQ(first.removed, 0) << "a replaced proxy is not told";
    EXPECT_EQ(second.registered, 1);
    EXPECT_EQ(facade.RemoveProxy("proxy.data"), &second);
    EXPECT_EQ(second.removed, 1);
    EXPECT_EQ(facade.RemoveProxy("proxy.data"), nullptr);
    EXPECT_EQ(facade.RetrieveProxy("proxy.data"), nullptr);
    EXPECT_FALSE(facade.HasProxy("proxy.data"));
}

// --- threads ---

TEST(BusThreads, RegistrationsAndSendsFromSeveralThreadsKeepTheMapsWhole) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<int> heard{0};
    // Counts in an atomic because all threads add to the same number; a recorder's log would
    // itself be a data race.
    class Counter : public Mediator {
    public:
        Counter(std::string name, std::string interest, std::atomic<int>* heard)
            : Mediator(std::move(name)), interest_(std::move(interest)), heard_(heard) {}
        std::vector<std::string> ListNotificationInterests() override { return {interest_}; }
        void HandleNotification(const INotification&) override { ++*heard_; }

    private:
        std::string interest_;
        std::atomic<int>* heard_;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &heard] {
            Facade& facade = Facade::getInstance();
            // Each thread hears only its own name: a mediator's lifetime is its own thread's business.
            const std::string interest = "threads.n." + std::to_string(t);
            for (int i = 0; i < kRounds; ++i) {
                // Thread and round both go into the name, since a repeated name would be ignored
                // by the bus and its notification not counted.
                Counter counter("threads." + std::to_string(t) + "." + std::to_string(i), interest, &heard);
                facade.RegisterMediator(&counter);
                facade.SendNotification(interest);
                facade.RemoveMediator(counter.MediatorName());
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(heard.load(), kThreads * kRounds);
    // After the joins no thread is left to register, so an observed name here would mean that a
    // removal got lost.
    for (int t = 0; t < kThreads; ++t) EXPECT_FALSE(Observed("threads.n." + std::to_string(t)));
}

}  // namespace
}  // namespace nuvel::bus
