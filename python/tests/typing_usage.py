"""A short use of every mexkit function, for mypy --strict
(test_numpy_conventions.py's test_mypy_strict_on_a_usage_file); it also runs."""
import numpy as np
import numpy.typing as npt

import mexkit


def main() -> str:
    picture: npt.NDArray[np.float64] = np.zeros((32, 32))
    half: npt.NDArray[np.float64] = mexkit.pyramid_reduce(picture)
    mean, count, total = mexkit.local_maxima_stats(half, 0.5)
    score: float = mean * count + total
    columns = mexkit.normalize_columns([[1.0, 2.0], [3.0, 4.0]])
    mexkit.normalize_columns(columns, out=columns)
    packed = mexkit.pack_map_stack(np.ones((2, 2, 2)), [[2, 2]])
    weights = mexkit.pairwise_weights(np.ones(2), np.ones((2, 2)), np.zeros((2, 2)), 2,
                                      out=np.zeros((2, 2)))
    spread = mexkit.spread_accumulate([1.0], [[0, 1, 0]], np.int64(1))
    try:
        mexkit.pack_map_stack(packed, [[-1, 1]])
    except mexkit.Error as error:
        identifier: str = error.identifier
    except mexkit.MexkitError:
        raise
    return "%s %s %g %d %d" % (mexkit.__version__, identifier, score, weights.size, spread.size)


if __name__ == "__main__":
    print(main())
