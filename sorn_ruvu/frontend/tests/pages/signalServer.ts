// A loopback stand-in for sorn's signal server: greets each board that
// connects with the frames of a recording, and can close the connection.
import { WebSocketServer, type WebSocket } from 'ws';
import type { AddressInfo } from 'node:net';

export interface SignalServer {
  port: number;
  connections: number;
  // Resolves once a board has connected.
  connected(): Promise<void>;
  closeClients(): void;
  close(): Promise<void>;
}

export async function startSignalServer(frames: string[]): Promise<SignalServer> {
  const server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  const clients = new Set<WebSocket>();
  let onConnect: (() => void) | undefined;
  const state: SignalServer = {
    port: (server.address() as AddressInfo).port,
    connections: 0,
    connected: () =>
      state.connections > 0 ? Promise.resolve() : new Promise<void>((resolve) => (onConnect = resolve)),
    closeClients() {
      for (const client of clients) client.close();
    },
    close: () =>
      new Promise<void>((resolve) => {
        for (const client of clients) client.terminate();
        server.close(() => resolve());
      }),
  };
  server.on('connection', (socket) => {
    clients.add(socket);
    socket.on('close', () => clients.delete(socket));
    state.connections++;
    for (const frame of frames) socket.send(frame);
    onConnect?.();
  });
  return state;
}
