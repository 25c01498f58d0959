function report = worked_example_batch(nPictures, nWorkers, varargin)
%WORKED_EXAMPLE_BATCH  The worked example's chain over many pictures, serially and in parallel.
%   WORKED_EXAMPLE_BATCH() runs 48 synthetic 480 x 640 pictures through the
%   chain of the worked example (mexkitExamplePipeline), once in this
%   session and once spread over one worker process per core with
%   pararrayfun (Octave's parallel package), prints both wall-clock times,
%   the speed-up and whether the two runs gave the same bits, and raises an
%   error when they did not.
%
%   WORKED_EXAMPLE_BATCH(N, WORKERS) runs N pictures on WORKERS workers
%   (default and most: one a core, and no more than N).
%
%   WORKED_EXAMPLE_BATCH(N, WORKERS, 'Picture', F) takes picture k from F(k),
%   a 2-D double array (default: a deterministic synthetic picture per k).
%   F must be a function in a file on the path, or an anonymous function
%   that calls only such functions: the workers are separate Octave sessions.
%
%   WORKED_EXAMPLE_BATCH(..., 'Keep', 'all') keeps every result of every
%   picture (the struct of mexkitExamplePipeline) instead of the figures
%   (the maxima statistics and the votes); the results come back from the
%   workers through pipes, so this costs time that the figures do not.
%
%   R = WORKED_EXAMPLE_BATCH(...) also returns the timings and both runs'
%   results: fields pictures, workers, serialSeconds, startSeconds,
%   parallelSeconds, speedup, speedupWithStart, identical, serial and
%   parallel (N x 1 cells of per-picture results), pids (the worker process
%   that computed each picture) and parentPid.
%
%   A picture that fails in either run raises worked_example_batch:pictureFailed
%   with the picture, the process and the error; different bits raise
%   worked_example_batch:differ; a session without the parallel package
%   raises worked_example_batch:noParallel.
%
%   The modules keep no state and may run in any number of processes at
%   once; the workers find them on the path of this session.
  if nargin < 1 || isempty(nPictures)
    nPictures = 48;
  end
  [source, keepAll] = parseOptions(varargin);
  loadParallelPackage();
  if nargin < 2 || isempty(nWorkers)
    nWorkers = nproc();                                 % Octave only
  end
  if ~(isscalar(nPictures) && nPictures >= 1 && nPictures == fix(nPictures))
    error('worked_example_batch:pictures', 'the number of pictures must be a positive integer');
  end
  if ~(isscalar(nWorkers) && nWorkers >= 1 && nWorkers == fix(nWorkers))
    error('worked_example_batch:workers', 'the number of workers must be a positive integer');
  end
  nWorkers = min([nWorkers, nproc(), nPictures]);   % Octave only: as many as pararrayfun starts

  job = @runPicture;            % a handle to this file's function: the workers resolve it here
  run = @(k) job(k, source, keepAll);
  indices = (1:nPictures)';
  first = source(1);
  fprintf('worked_example_batch: %d pictures of %dx%d, %d workers\n', nPictures, ...
          size(first, 1), size(first, 2), nWorkers);

  fprintf('  serial run ... ');
  flushOutput();
  serial = cell(nPictures, 1);
  started = tic;
  for k = 1:nPictures
    serial{k} = run(k);
  end
  serialSeconds = toc(started);
  fprintf('%.2f s (%.0f ms a picture)\n', serialSeconds, 1000 * serialSeconds / nPictures);
  checkJobs(serial);

  % Workers stay up between calls of pararrayfun in a session: start them
  % first, so that the start and the run are timed apart.
  fprintf('  starting the workers ... ');
  flushOutput();
  started = tic;
  workerPids = pararrayfun(nWorkers, @(k) getpid(), 1:nWorkers);  % Octave only
  startSeconds = toc(started);
  fprintf('%.2f s (%d processes)\n', startSeconds, numel(unique(workerPids)));

  fprintf('  parallel run ... ');
  flushOutput();
  started = tic;
  parallel = pararrayfun(nWorkers, run, indices, 'UniformOutput', false, ...  % Octave only
                         'ErrorHandler', @workerFailed);
  parallelSeconds = toc(started);
  fprintf('%.2f s\n', parallelSeconds);
  checkJobs(parallel);

  pids = cellfun(@(j) j.pid, parallel);
  serial = cellfun(@(j) j.result, serial, 'UniformOutput', false);
  parallel = cellfun(@(j) j.result, parallel, 'UniformOutput', false);
  speedup = serialSeconds / parallelSeconds;
  speedupWithStart = serialSeconds / (startSeconds + parallelSeconds);
  fprintf('speed-up: %.2f on %d workers (%.2f counting their start)\n', speedup, ...
         numel(unique(pids)), speedupWithStart);

  [identical, where] = sameBits(serial, parallel);
  what = 'the maxima statistics and votes';
  if keepAll
    what = 'every result';
  end
  if identical
    fprintf('results: bit-identical, %s of all %d pictures\n', what, nPictures);
  else
    fprintf('results: NOT bit-identical: %s\n', where);
  end
  if nargout > 0
    report = struct('pictures', nPictures, 'workers', numel(unique(pids)), ...
                    'serialSeconds', serialSeconds, 'startSeconds', startSeconds, ...
                    'parallelSeconds', parallelSeconds, 'speedup', speedup, ...
                    'speedupWithStart', speedupWithStart, 'identical', identical, ...
                    'serial', {serial}, 'parallel', {parallel}, 'pids', pids, ...
                    'parentPid', getpid());                 % Octave only
  end
  if ~identical
    error('worked_example_batch:differ', 'the serial and parallel runs differ: %s', where);
  end
end

function [source, keepAll] = parseOptions(args)
  source = @syntheticPicture;
  keepAll = false;
  if mod(numel(args), 2) ~= 0
    error('worked_example_batch:options', 'options come in name-value pairs');
  end
  for k = 1:2:numel(args)
    name = args{k};
    value = args{k + 1};
    switch lower(name)
      case 'picture'
        if ~isa(value, 'function_handle')
          error('worked_example_batch:options', ...
                'the Picture option takes a function handle k -> picture, not a %s', class(value));
        end
        source = value;
      case 'keep'
        if ~any(strcmp(value, {'all', 'figures'}))
          error('worked_example_batch:options', ...
                'the Keep option takes ''all'' or ''figures'', not ''%s''', num2str(value));
        end
        keepAll = strcmp(value, 'all');
      otherwise
        error('worked_example_batch:options', ...
              'unknown option ''%s'': expected ''Picture'' or ''Keep''', num2str(name));
    end
  end
end

function flushOutput()
  % Shows a progress line before the work it announces.
  if exist('OCTAVE_VERSION', 'builtin')
    fflush(stdout);                                     % Octave only
  end
end

function loadParallelPackage()
  if ~exist('OCTAVE_VERSION', 'builtin')
    error('worked_example_batch:host', ['this batch uses Octave''s pararrayfun; in MATLAB, ' ...
          'run the pictures with parfor (see docs/building.md, Batches)']);
  end
  try
    pkg('load', 'parallel');                            % Octave only
  catch err
    error('worked_example_batch:noParallel', ['the batch needs Octave''s parallel package ' ...
          '(Debian: apt-get install octave-parallel): %s'], err.message);
  end
end

function job = runPicture(k, source, keepAll)
  % One picture through the chain, in whichever process runs it. Errors are
  % caught here and sent back whole: the parallel package reports a worker's
  % error without its message.
  job = struct('index', k, 'pid', getpid(), 'result', [], 'error', []);  % Octave only
  try
    picture = source(k);
    coarse = size(picture);
    for level = 1:4             % pyramidReduce halves both sides when both are at least 11
      if all(coarse >= 11)
        coarse = floor(coarse / 2);
      end
    end
    r = mexkitExamplePipeline(picture, spatialWeights(coarse(1), coarse(2)), 0.6);
    if ~keepAll
      r = struct('stats', r.stats, 'votes', r.votes);
    end
    job.result = r;
  catch err
    job.error = struct('identifier', err.identifier, 'message', err.message);
  end
end

function failure = workerFailed(info, varargin)
  % pararrayfun's ErrorHandler: an error that runPicture could not catch
  % (the worker could not run it at all).
  failure = struct('index', info.index, 'pid', NaN, 'result', [], ...
                   'error', struct('identifier', 'worked_example_batch:worker', 'message', ...
                                   ['the worker could not run the picture; the parallel ' ...
                                    'package reports: ' info.message]));
end

function checkJobs(jobs)
  for k = 1:numel(jobs)
    j = jobs{k};
    if ~isstruct(j) || ~isfield(j, 'error')
      error('worked_example_batch:worker', 'picture %d came back as a %s, not a result', k, ...
            class(j));
    end
    if ~isempty(j.error)
      error('worked_example_batch:pictureFailed', 'picture %d failed in process %d: %s (%s)', ...
            j.index, j.pid, j.error.message, j.error.identifier);
    end
  end
end

function [same, where] = sameBits(a, b)
  % True when every picture's results have the same sizes and the same bits
  % (NaN payloads and signs of zeros count); WHERE names the first difference.
  same = true;
  where = '';
  for k = 1:numel(a)
    fields = fieldnames(a{k});
    for f = 1:numel(fields)
      x = a{k}.(fields{f});
      y = b{k}.(fields{f});
      if ~iscell(x)
        x = {x};
        y = {y};
      end
      for c = 1:numel(x)
        if ~isequal(size(x{c}), size(y{c})) || ...
           ~isequal(typecast(x{c}(:), 'uint64'), typecast(y{c}(:), 'uint64'))
          same = false;
          where = sprintf('picture %d, %s', k, fields{f});
          return;
        end
      end
    end
  end
end

function W = spatialWeights(h, w)
  % exp(-squared distance / 8) between the pixels of an h x w grid, zero on
  % the diagonal, as in the worked example. Kept for the last size asked:
  % every picture of a batch usually has the same.
  persistent size_ cached
  if ~isequal(size_, [h w])
    n = h * w;
    pixel = (0:n - 1)';
    dr = mod(pixel, h) - mod(pixel, h)';
    dc = floor(pixel / h) - floor(pixel / h)';
    cached = exp(-(dr .^ 2 + dc .^ 2) / 8);
    cached(1:n + 1:end) = 0;
    size_ = [h w];
  end
  W = cached;
end

function p = syntheticPicture(k)
  % Picture k of a batch: 480 x 640, a smooth wave, seven bright blobs whose
  % places and sizes follow from k, and fine grain. The same k gives the same
  % bits in every session.
  R = 480;
  C = 640;
  r = (0:R - 1)';
  c = 0:C - 1;
  p = 0.35 + 0.15 * sin(c * 0.013 * (1 + mod(k, 5)) + k) .* cos(r * 0.011 * (1 + mod(k, 3)) - k);
  for b = 1:7
    u = mod(k * [0.6180339887, 0.4142135624, 0.7320508076] + b * [0.3819660113, 0.5857864376, ...
            0.2679491924], 1);
    r0 = R * u(1);
    c0 = C * u(2);
    s = 8 + 24 * u(3);
    p = p + 0.5 * exp(-(r - r0) .^ 2 / (2 * s * s)) * exp(-(c - c0) .^ 2 / (2 * s * s));
  end
  g = sin(r * 12.9898 + c * 78.233 + k * 37.719) * 43758.5453;
  p = p + 0.04 * (g - floor(g) - 0.5);
end
