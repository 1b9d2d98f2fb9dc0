// The settings panel: signal port, follow relay, display switches, the
// pattern service and pattern choice, and the visibility of each table.
import { useState } from 'preact/hooks';
import { onWsPortChanged, toggleDisplaySwitch, toggleSettingsPanel, type DisplaySwitch } from '../board/connection';
import { followConnect, followDisconnect, joinChannel, openChannel, requestMasterList } from '../board/follow';
import { savePatternService, selectAllPatterns, togglePattern } from '../board/patternPicks';
import { hiddenCount, hideAllTables, showAllTables, toggleTableVisibility } from '../board/rankings';
import type { BoardStore } from '../board/store';
import { useDraftField } from './draftField';

interface Props {
  store: BoardStore;
  rerender: () => void;
}

const SWITCHES: [DisplaySwitch, string][] = [
  ['showPatternPickRooms', '패턴 픽'],
  ['enablePickAlarm', '픽 발생시 알람'],
  ['showTopRooms', '상위 3개 방'],
  ['showBottomRooms', '하위 3개 방'],
  ['showTiePairRooms', '타이페어 가능 방'],
];

const inputValue = (event: Event) => (event.currentTarget as HTMLInputElement | HTMLSelectElement).value;

function PortSection({ store, rerender }: Props) {
  const port = useDraftField<HTMLInputElement>(String(store.wsPort));
  return (
    <div class="settings-section">
      <div class="settings-section-title">
        <i class="fa-solid fa-tower-broadcast me-1" />
        브로드캐스트
      </div>
      <div class="settings-field">
        <label class="settings-label">WebSocket 포트</label>
        <div class="d-flex gap-2 align-items-center">
          <input
            type="number"
            class="settings-input"
            min="1"
            max="65535"
            {...port.props}
            onChange={(event) => {
              const text = inputValue(event).trim();
              port.committed();
              // An empty or non-whole entry is not committed: the field shows the port again.
              if (!/^[0-9]+$/.test(text) || !Number.isSafeInteger(Number(text))) {
                (event.currentTarget as HTMLInputElement).value = String(store.wsPort);
                return;
              }
              store.wsPort = Number(text);
              rerender();
              void onWsPortChanged(store);
            }}
          />
          {store.wsPortSaved && (
            <span class="badge bg-success" style="font-size:0.65rem;">
              <i class="fa-solid fa-check me-1" />
              저장됨
            </span>
          )}
        </div>
      </div>
      <div class="settings-hint">{`ws://localhost:${store.wsPort} 로 접속합니다`}</div>
    </div>
  );
}

function FollowSection({ store, rerender }: Props) {
  const act = (action: Promise<void>) => void action.then(rerender);
  const channelName = useDraftField<HTMLInputElement>(store.followTarget);
  const channelChoice = useDraftField<HTMLSelectElement>(store.followTarget);
  const multiplier = useDraftField<HTMLSelectElement>(String(store.followMultiplier));
  return (
    <div class="settings-section">
      <div class="settings-section-title">
        <i class="fa-solid fa-link me-1" />
        따라가기
        {store.isFollowing && (
          <span class="badge bg-success ms-2" style="font-size:0.6rem;">
            ON
          </span>
        )}
      </div>
      <div class="d-flex gap-2 mb-2">
        {store.isFollowConnected ? (
          <button type="button" class="btn btn-outline-danger btn-sm" onClick={() => act(followDisconnect(store))}>
            <i class="fa-solid fa-power-off me-1" />
            따라가기 중지
          </button>
        ) : (
          <button type="button" class="btn btn-primary btn-sm" onClick={() => act(followConnect(store))}>
            <i class="fa-solid fa-plug me-1" />
            따라가기 시작
          </button>
        )}
      </div>
      {store.isFollowConnected && store.isMaster && (
        <div class="settings-field">
          <label class="settings-label">채널명 (Master)</label>
          <div class="d-flex gap-2">
            <input
              type="text"
              class="settings-input"
              placeholder={store.userId}
              disabled={store.isFollowing}
              {...channelName.props}
              onChange={(event) => {
                store.followTarget = inputValue(event);
                channelName.committed();
                rerender();
              }}
            />
            <button type="button" class="btn btn-success btn-sm" disabled={store.isFollowing} onClick={() => act(openChannel(store))}>
              <i class="fa-solid fa-broadcast-tower me-1" />
              채널열기
            </button>
          </div>
        </div>
      )}
      {store.isFollowConnected && !store.isMaster && (
        <>
          <div class="settings-field">
            <label class="settings-label">채널 (Slave)</label>
            <div class="d-flex gap-2 mb-2">
              <button type="button" class="btn btn-outline-secondary btn-sm" onClick={() => act(requestMasterList(store))}>
                <i class="fa-solid fa-list me-1" />
                채널조회
              </button>
            </div>
            {store.masterList.length > 0 && (
              <div class="d-flex gap-2">
                <select
                  class="settings-input"
                  disabled={store.isFollowing}
                  {...channelChoice.props}
                  onChange={(event) => {
                    store.followTarget = inputValue(event);
                    channelChoice.committed();
                    rerender();
                  }}
                >
                  {store.masterList.map((name, i) => (
                    <option key={i} value={name}>
                      {name}
                    </option>
                  ))}
                </select>
                <button type="button" class="btn btn-success btn-sm" disabled={store.isFollowing} onClick={() => act(joinChannel(store))}>
                  <i class="fa-solid fa-right-to-bracket me-1" />
                  채널접속
                </button>
              </div>
            )}
          </div>
          <div class="settings-field">
            <label class="settings-label">베팅 배율</label>
            <select
              class="settings-input"
              disabled={store.isFollowing}
              {...multiplier.props}
              onChange={(event) => {
                store.followMultiplier = Number(inputValue(event));
                multiplier.committed();
                rerender();
              }}
            >
              {Array.from({ length: 10 }, (_, i) => (
                <option key={i} value={String(i + 1)}>
                  {`${i + 1} 배`}
                </option>
              ))}
            </select>
            <div class="settings-hint">
              {`마스터 베팅 금액에 곱해서 전송됩니다. ${store.isFollowing ? '(채널 접속 중에는 변경 불가)' : ''}`}
            </div>
          </div>
        </>
      )}
      {store.followStatusMessage !== '' && <div class="settings-hint">{store.followStatusMessage}</div>}
    </div>
  );
}

function DisplaySection({ store, rerender }: Props) {
  return (
    <div class="settings-section">
      <div class="settings-section-title">
        <i class="fa-solid fa-display me-1" />
        Display Options
      </div>
      {SWITCHES.map(([name, text]) => (
        <label class="settings-check-item" key={name}>
          <input
            type="checkbox"
            checked={store[name]}
            onChange={(event) => {
              void toggleDisplaySwitch(store, name);
              // The flag decides the box, not the click.
              (event.currentTarget as HTMLInputElement).checked = store[name];
              rerender();
            }}
          />
          <span>{text}</span>
        </label>
      ))}
    </div>
  );
}

// The password never comes back from the native side: the field starts
// empty, and an empty field keeps the stored password.
function PatternServiceFields({ store, rerender }: Props) {
  const service = store.patternService;
  const [url, setUrl] = useState(service?.url ?? '');
  const [user, setUser] = useState(service?.user ?? '');
  const [pass, setPass] = useState('');
  return (
    <div class="settings-field">
      <label class="settings-label">패턴 서버 URL</label>
      <input type="url" class="settings-input" value={url} onInput={(event) => setUrl(inputValue(event))} />
      <label class="settings-label">사용자</label>
      <input type="text" class="settings-input" value={user} onInput={(event) => setUser(inputValue(event))} />
      <label class="settings-label">
        비밀번호
        {service?.hasPassword && (
          <span class="badge bg-success ms-2" style="font-size:0.6rem;" data-testid="password-stored">
            저장됨
          </span>
        )}
      </label>
      <div class="d-flex gap-2">
        <input
          type="password"
          class="settings-input"
          autocomplete="off"
          placeholder={service?.hasPassword ? '••••••••' : ''}
          value={pass}
          onInput={(event) => setPass(inputValue(event))}
        />
        <button
          type="button"
          class="btn btn-success btn-sm"
          onClick={() => {
            setPass('');
            void savePatternService(store, url, user, pass).then(rerender);
          }}
        >
          저장
        </button>
      </div>
      {service?.sessionOnly && <div class="settings-hint">보안 저장소(Secret Service)가 없어 비밀번호는 이번 실행 동안만 보관됩니다.</div>}
    </div>
  );
}

function PatternSection({ store, rerender }: Props) {
  const selected = [...store.selectedPatterns.values()].filter(Boolean).length;
  const set = (change: () => void) => () => {
    change();
    rerender();
  };
  return (
    <div class="settings-section">
      <div class="settings-section-title">
        <i class="fa-solid fa-sliders me-1" />
        {store.isPatternLoaded ? `패턴 (${selected}/${store.serverPatterns.length})` : '패턴'}
      </div>
      <PatternServiceFields store={store} rerender={rerender} />
      {store.isPatternLoaded && (
        <>
          <div class="settings-table-actions">
            <button type="button" class="btn btn-outline-secondary btn-xs" onClick={set(() => selectAllPatterns(store, true))}>
              전체 선택
            </button>
            <button type="button" class="btn btn-outline-secondary btn-xs" onClick={set(() => selectAllPatterns(store, false))}>
              전체 해제
            </button>
          </div>
          {store.serverPatterns.map((item, i) => (
            <label class="settings-check-item" key={i}>
              <input type="checkbox" checked={store.isSelected(item.pattCode)} onChange={set(() => togglePattern(store, item.pattCode))} />
              <span>{item.pattName}</span>
            </label>
          ))}
        </>
      )}
    </div>
  );
}

function TableSection({ store, rerender }: Props) {
  const collator = new Intl.Collator();
  const tables = [...store.tables].sort(([, a], [, b]) => collator.compare(a.title, b.title));
  const set = (change: () => void) => () => {
    change();
    rerender();
  };
  return (
    <div class="settings-section">
      <div class="settings-section-title">
        <i class="fa-solid fa-table-list me-1" />
        테이블 표시
        <span class="settings-table-count">{`${hiddenCount(store)} 개 숨김`}</span>
      </div>
      <div class="settings-table-actions">
        <button type="button" class="btn btn-outline-secondary btn-xs" onClick={set(() => showAllTables(store))}>
          전체 표시
        </button>
        <button type="button" class="btn btn-outline-secondary btn-xs" onClick={set(() => hideAllTables(store))}>
          전체 숨김
        </button>
      </div>
      <div class="settings-table-list">
        {tables.map(([tid, table]) => {
          const hidden = store.hiddenTables.get(tid) === true;
          return (
            <label class={`settings-check-item${hidden ? ' settings-item-dimmed' : ''}`} key={tid}>
              <input type="checkbox" checked={!hidden} onChange={set(() => toggleTableVisibility(store, tid))} />
              <span class="settings-table-name">{table.title}</span>
              {table.shoe !== '' && <span class="settings-table-shoe">{[...table.shoe].length}</span>}
            </label>
          );
        })}
      </div>
    </div>
  );
}

export function SettingsPanel({ store, rerender }: Props) {
  if (!store.showSettingsPanel) return null;
  const close = () => {
    toggleSettingsPanel(store);
    rerender();
  };
  return (
    <>
      <div class="pattern-backdrop" onClick={close} />
      <div class="pattern-slide-panel">
        <div class="pattern-panel-header">
          <h6 class="mb-0">
            <i class="fa-solid fa-gear me-2" />
            설정
          </h6>
          <button type="button" class="pattern-panel-close" aria-label="close" onClick={close}>
            <i class="fa-solid fa-xmark" />
          </button>
        </div>
        <div class="pattern-panel-body">
          <PortSection store={store} rerender={rerender} />
          <FollowSection store={store} rerender={rerender} />
          <DisplaySection store={store} rerender={rerender} />
          <PatternSection store={store} rerender={rerender} />
          {store.tables.size > 0 && <TableSection store={store} rerender={rerender} />}
        </div>
      </div>
    </>
  );
}
