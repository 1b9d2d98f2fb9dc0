// Balance bar texts: whole numbers grouped by "," whatever the locale.

// Rounds half away from zero.
export function formatWhole(value: number): string {
  const rounded = Math.sign(value) * Math.round(Math.abs(value));
  const digits = Math.abs(rounded).toFixed(0);
  const grouped = digits.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return rounded < 0 ? `-${grouped}` : grouped;
}

export function formatBalance(value: number | undefined): string {
  return value === undefined ? '--' : formatWhole(value);
}

export interface ProfitView {
  text: string;
  className: string;
}

// None when either balance is missing.
export function profitView(initial: number | undefined, current: number | undefined): ProfitView | undefined {
  if (initial === undefined || current === undefined) return undefined;
  const profit = current - initial;
  const gain = profit >= 0;
  return {
    text: (gain ? '+' : '') + formatWhole(profit),
    className: 'text-lg font-bold ' + (gain ? 'text-green-300' : 'text-red-300'),
  };
}
