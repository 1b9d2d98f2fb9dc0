import { connect, disconnect, toggleSettingsPanel } from '../board/connection';
import { formatMoney } from '../board/decimal';
import type { BoardStore } from '../board/store';

export function FollowToast({ store }: { store: BoardStore }) {
  if (!store.followToast) return null;
  return (
    <div class="follow-toast">
      <i class="fa-solid fa-triangle-exclamation me-2" />
      {store.followToast}
    </div>
  );
}

export function BalanceBar({ store }: { store: BoardStore }) {
  if (store.initialBalance === undefined) return null;
  const profit = store.profitLoss;
  const tone = profit.sign() > 0 ? 'profit-positive' : profit.sign() < 0 ? 'profit-negative' : '';
  return (
    <div class="balance-bar">
      <div class="balance-item">
        <span class="balance-label">초기잔고</span>
        <span class="balance-value">{formatMoney(store.initialBalance)}</span>
      </div>
      <div class="balance-item">
        <span class="balance-label">현재잔고</span>
        <span class="balance-value">{formatMoney(store.currentBalance)}</span>
      </div>
      <div class="balance-item">
        <span class="balance-label">손익</span>
        <span class={`balance-value ${tone}`}>
          {profit.sign() >= 0 ? '+' : ''}
          {formatMoney(profit)}
        </span>
      </div>
    </div>
  );
}

// Re-renders after a user action; the connect and disconnect operations
// render again themselves when their reply has come.
export function BoardHeader({ store, rerender }: { store: BoardStore; rerender: () => void }) {
  return (
    <div class="sticky-header">
      <div class="d-flex align-items-center justify-content-between">
        <h5 class="mb-0">
          <i class="fa-solid fa-gamepad me-2" />
          SornRuvu
        </h5>
        <div class="d-flex align-items-center gap-3">
          {store.userId !== '' && (
            <>
              <span class="badge bg-info text-dark" data-testid="user-id">
                <i class="fa-solid fa-user me-1" />
                {store.userId}
              </span>
              <span class="badge bg-warning text-dark">
                <i class="fa-solid fa-chess me-1" />
                {store.strategyCode}
              </span>
            </>
          )}
          <span class={`badge ${store.isConnected ? 'bg-success' : 'bg-secondary'}`} data-testid="connection">
            <i class={`fa-solid ${store.isConnected ? 'fa-circle-check' : 'fa-circle-xmark'} me-1`} />
            {store.statusMessage}
          </span>
          {store.isFollowing && (
            <span class="badge" style="background-color:#7c3aed;">
              <i class="fa-solid fa-link me-1" />
              {(store.isMaster ? '방송중: ' : '수신중: ') + store.followTarget}
            </span>
          )}
          {store.isConnected ? (
            <button type="button" class="btn btn-outline-danger btn-sm" onClick={() => void disconnect(store)}>
              <i class="fa-solid fa-power-off me-1" />
              연결 끊기
            </button>
          ) : (
            <button type="button" class="btn btn-primary btn-sm" onClick={() => void connect(store)}>
              <i class="fa-solid fa-plug me-1" />
              접속
            </button>
          )}
          <button
            type="button"
            class="btn btn-outline-secondary btn-sm"
            aria-label="settings"
            onClick={() => {
              toggleSettingsPanel(store);
              rerender();
            }}
          >
            <i class="fa-solid fa-gear" />
          </button>
        </div>
      </div>
      <BalanceBar store={store} />
    </div>
  );
}

export function ErrorLine({ store }: { store: BoardStore }) {
  if (!store.lastError) return null;
  return (
    <div class="alert alert-danger py-2" role="alert">
      <small>
        <i class="fa-solid fa-triangle-exclamation me-1" />
        {store.lastError}
      </small>
    </div>
  );
}

export function EmptyState({ store }: { store: BoardStore }) {
  return (
    <div class="text-center text-muted py-5" data-testid="empty-state">
      {store.isConnected ? (
        <>
          <i class="fa-solid fa-spinner fa-spin me-2" />
          테이블 목록을 기다리는 중...
        </>
      ) : (
        <>
          <i class="fa-solid fa-plug me-2" />
          접속 버튼을 눌러 게임에 연결하세요.
        </>
      )}
    </div>
  );
}
