#pragma once
// Test base for races: two operators of one account at two desks, each its own
// data module logged in on its own data-server connection to the one stand-in.
//
// The client keeps its data module (DM) and its session (operator, account,
// hand-over values, current function) process-wide, as one desk does. So one desk is
// current at a time: desk A is the ConnectedClient's data module (operator
// "system"), desk B a second data module (operator "op2"); asB(fn) makes
// desk B's data module and session current while fn runs and then gives desk A
// back. A form or routine started as B is driven as B, so it keeps using B's
// connection and datasets:
//
//   TEST_F(CheckInRace, ...) {
//       auto formA = openCheckIn();                           // desk A opens
//       auto formB = asB([&] { return openCheckIn(); });      // desk B opens
//       asB([&] { clickOk(*formB); });                        // B saves first
//       clickOk(*formA);                                      // then A
//       EXPECT_EQ(server.value("select count(*) from ..."), "2");
//   }
//
// Interleaving the steps by hand makes every race run the same way each time
// and both ways round (swap the two saves).
#include "tests/support/ConnectedClient.h"

#include <QObject>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// TwoOperatorsOn<Base> puts the second desk on another ConnectedClient base
// (TwoAccounts: two desks of one account, either working as the head office).
template <class Base>
class TwoOperatorsOn : public Base {
protected:
    // What one desk keeps of the process-wide session besides its data module.
    struct DeskSession {
        TDM* dm = nullptr;
        QString operatorCode;
        QString loginZtName, ztName, ztAnd, ztWhere, ztAlias;   // one desk may work as the head office
        bool canViewJournal = false, canAudit = false, canCollectRent = false, canForceChange = false,
             canCorrectCharges = false, canEditPaidBills = false;
        int functionCode = 0, prevFunctionCode = 0;
        QString functionTitle;
        QString pickedId, pickedName, pickedPhone, pickedIdNo, pickedCode, pickedInfo, pickedHouseId, pickedDxze,
            pickedMeterNo, pickedExpand6, pickedYskye, oldCode, photoPath;
        QDateTime pickedPaidUntil;
        int housePickMode = 0;
        bool docLookupMode = false, readingsConfirmed = false, paymentConfirmed = false;
        QString docLookupAccount;

        // Every value a desk keeps, beside the process-wide value it stands for: listed
        // once, so that taking and putting back can never drift apart.
        template <typename Desk, typename Each>
        static void each(Desk& d, Each&& f)
        {
            f(d.dm, DM), f(d.operatorCode, OperatorCode);
            f(d.loginZtName, LoginZtName), f(d.ztName, ZtName), f(d.ztAnd, ZtAndClause);
            f(d.ztWhere, ZtWhereClause), f(d.ztAlias, ZtAliasClause);
            f(d.canViewJournal, CanViewJournal), f(d.canAudit, CanAudit), f(d.canCollectRent, CanCollectRent);
            f(d.canForceChange, CanForceChange), f(d.canCorrectCharges, CanCorrectCharges);
            f(d.canEditPaidBills, CanEditPaidBills);
            f(d.functionCode, FunctionCode), f(d.prevFunctionCode, PrevFunctionCode), f(d.functionTitle, FunctionTitle);
            f(d.pickedId, PickedId), f(d.pickedName, PickedName), f(d.pickedPhone, PickedPhone);
            f(d.pickedIdNo, PickedIdNo), f(d.pickedCode, PickedCode), f(d.pickedInfo, PickedInfo);
            f(d.pickedHouseId, PickedHouseId), f(d.pickedDxze, PickedDxze), f(d.pickedMeterNo, PickedMeterNo);
            f(d.pickedExpand6, PickedExpand6), f(d.pickedYskye, PickedYskye);
            f(d.oldCode, OldCode), f(d.photoPath, PhotoPath), f(d.pickedPaidUntil, PickedPaidUntil);
            f(d.housePickMode, HousePickMode), f(d.docLookupMode, DocLookupMode), f(d.docLookupAccount, DocLookupAccount);
            f(d.readingsConfirmed, ReadingsConfirmed), f(d.paymentConfirmed, PaymentConfirmed);
        }
        void take()
        {
            each(*this, [](auto& mine, const auto& global) { mine = global; });
        }
        void put() const
        {
            each(*this, [](const auto& mine, auto& global) { global = mine; });
        }
    };

    void SetUp() override
    {
        Base::SetUp();
        if (Base::HasFatalFailure())
            return;
        DeskSession a;
        a.take();
        // Desk B logs in the way desk A did, on a connection of its own.
        dmB = std::make_unique<TDM>(this->prog.path());
        DM = dmB.get();
        OperatorCode = QStringLiteral("op2");
        const bool connected = ConnectDataServer(QString());
        deskB_.take();
        a.put();
        ASSERT_TRUE(connected);
        ASSERT_NE(dmB->socket_data, this->dm->socket_data);
        ASSERT_EQ(dmB->cdsCs->RecordCount(), 1);
    }

    void TearDown() override
    {
        if (onB_)
            deskA_.put();
        DM = this->dm.get();
        dmB.reset();
        Base::TearDown();
    }

    // Runs fn with desk B current; the desk that was current is current
    // again afterwards (also when fn throws or fails an assertion). Returns
    // what fn returns. asA is the same for desk A (from inside asB).
    template <class F>
    auto asB(F&& fn) -> decltype(fn())
    {
        return at(true, std::forward<F>(fn));
    }
    template <class F>
    auto asA(F&& fn) -> decltype(fn())
    {
        return at(false, std::forward<F>(fn));
    }
    // fn at desk B when `b`, else at desk A.
    template <class F>
    auto at(bool b, F&& fn) -> decltype(fn())
    {
        if (b == onB_)
            return std::forward<F>(fn)();
        const bool was = onB_;
        DeskSession& from = was ? deskB_ : deskA_;
        DeskSession& to = b ? deskB_ : deskA_;
        from.take();
        to.put();
        onB_ = b;
        struct Back {
            DeskSession& from;
            DeskSession& to;
            bool& onB;
            bool was;
            ~Back()
            {
                to.take();
                from.put();
                onB = was;
            }
        } back{from, to, onB_, was};
        return std::forward<F>(fn)();
    }

    // Runs fn once, the moment the dataset posts its row (the next post):
    // a save has then made its own checks but its unit has not reached the
    // server yet, which is where another desk's save lands in a real race.
    // fn decides itself which desk it runs as (asB for desk B).
    void whenPosted(tv::data::ClientDataSet& dataSet, std::function<void()> fn)
    {
        auto fired = std::make_shared<bool>(false);
        auto* context = new QObject(&dataSet);
        QObject::connect(&dataSet, &tv::data::ClientDataSet::rowChanged, context, [&dataSet, fired, context, fn] {
            if (*fired || dataSet.State() != tv::data::DataSetState::Browse)
                return;
            *fired = true;
            context->deleteLater();
            fn();
        });
    }

    // The operator code of each desk.
    static QString operatorA() { return QStringLiteral("system"); }
    static QString operatorB() { return QStringLiteral("op2"); }

    std::unique_ptr<TDM> dmB;

private:
    DeskSession deskA_, deskB_;
    bool onB_ = false;
};

using TwoOperators = TwoOperatorsOn<ConnectedClient>;
