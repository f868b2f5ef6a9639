import type { TransactionType, User } from "../../common/types";

export interface CashFlowViewProps {
  cashOpen: boolean;
  cashAmount: number;
  currentUser: User;
  onRefreshData: () => void;
  showOpenCashModalDirectly: boolean;
  onCloseOpenCashModalDirectly: () => void;
  showTransactionModalDirectly: boolean;
  onCloseTransactionModalDirectly: () => void;
  preSelectedTransactionType: TransactionType;
  onCloseCash: () => void;
}

// The cash flow's content comes with its own work; until then its area stays empty.
export default function CashFlowView(_props: CashFlowViewProps) {
  return <div className="h-full" data-view="cash" />;
}
